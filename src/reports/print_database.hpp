#pragma once

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The PRINT activity: prints the whole catalogue, page by page, with totals, reading
/// `file`, which it opens by `CurrentPath` and closes again before it returns.
void PrintDatabase(Console& con, ProgramState& state, DataFile& file);

}  // namespace reelbox
