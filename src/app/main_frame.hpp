#pragma once

#include "console/console.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// Draws the main screen frame on the page being written: a blue screen with the grey title
/// bar and its banner, the header with the file in use, the mode label and the time it was
/// drawn, double rules around the header, a single rule on row 24 and a grey bar on row 25.
/// Leaves the colours at 0 on 7.
void DrawMainFrame(Console& con, const ProgramState& state);

}  // namespace reelbox
