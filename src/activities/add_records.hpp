#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The ADD activity: types new records into the data file in use, one after another.
void AddRecords(ProgramState& state);

}  // namespace reelbox
