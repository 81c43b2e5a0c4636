#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The LOAD activity: makes another existing data file the file in use.
void LoadDataFile(ProgramState& state);

}  // namespace reelbox
