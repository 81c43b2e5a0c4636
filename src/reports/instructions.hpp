#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The instruction pages.
void ShowInstructions(ProgramState& state);

}  // namespace reelbox
