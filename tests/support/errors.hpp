#pragma once

#include <functional>

#include "console/platform_error.hpp"

namespace reelbox::testing {

/// The number of the platform error that `call` throws, or 0 when it throws none.
inline int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace reelbox::testing
