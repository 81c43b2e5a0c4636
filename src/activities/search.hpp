#pragma once

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The SEARCH/VIEW/EDIT activity: searches a field for a text and browses the matches,
/// through `file`, which it opens by `CurrentPath` and closes again before it returns.
void SearchActivity(Console& con, ProgramState& state, DataFile& file);

}  // namespace reelbox
