#pragma once

#include "app/program_state.hpp"
#include "console/console.hpp"

namespace reelbox {

/// The main loop: draws the frame with "MAIN   " in the header, pops up the main menu and
/// runs the chosen activity, until QUIT is confirmed or the menu gives a choice outside 1 to 8.
void RunMainLoop(ProgramState& state);

/// The whole program on a console: the title screen, the program-wide state, the main
/// loop and the exit screen.
void RunProgram(Console& console);

}  // namespace reelbox
