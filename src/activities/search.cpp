#include "activities/search.hpp"

namespace reelbox {

void SearchActivity(ProgramState& /*state*/) {}

}  // namespace reelbox
