#include "reports/instructions.hpp"

namespace reelbox {

void ShowInstructions(ProgramState& /*state*/) {}

}  // namespace reelbox
