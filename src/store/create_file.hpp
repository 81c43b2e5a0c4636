#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The CREATE activity: makes a new data file, named by the user, the file in use.
void CreateNewDataFile(ProgramState& state);

}  // namespace reelbox
