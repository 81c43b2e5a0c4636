#pragma once

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The main loop: draws the frame with "MAIN   " in the header, pops up the main menu and
/// runs the chosen activity, until QUIT is confirmed or the menu gives a choice outside 1 to 8.
/// Each activity works through `file`: it opens it by `CurrentPath` and closes it again
/// before it returns, so that no file stays open between activities.
void RunMainLoop(Console& con, ProgramState& state, DataFile& file);

/// The whole program on a console: the title screen, the program-wide state, the main
/// loop and the exit screen.
void RunProgram(Console& console);

}  // namespace reelbox
