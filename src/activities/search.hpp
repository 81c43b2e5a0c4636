#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The SEARCH/VIEW/EDIT activity: searches a field for a text and browses the matches.
void SearchActivity(ProgramState& state);

}  // namespace reelbox
