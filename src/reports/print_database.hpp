#pragma once

#include "app/program_state.hpp"

namespace reelbox {

/// The PRINT activity: prints the whole catalogue, page by page, with totals.
void PrintDatabase(ProgramState& state);

}  // namespace reelbox
