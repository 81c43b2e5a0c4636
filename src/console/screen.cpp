#include "console/screen.hpp"

#include "text/number_form.hpp"

namespace reelbox {

int CentreColumn(std::size_t length) {
  return static_cast<int>(RoundHalfEven((80.0 - static_cast<double>(length)) / 2.0));
}

}  // namespace reelbox
