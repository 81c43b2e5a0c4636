#pragma once

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The ADD activity: types new records into the data file in use, one after another,
/// through `file`, which it opens by `CurrentPath` and closes again before it returns.
void AddRecords(Console& con, ProgramState& state, DataFile& file);

}  // namespace reelbox
