#pragma once

#include <optional>
#include <string>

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
/// loop and the exit screen. A `named_file` (from the command line) is put in use on the
/// first screen, as if LOAD had chosen it, and refused there as LOAD would refuse it.
void RunProgram(Console& console, const std::optional<std::string>& named_file = std::nullopt);

}  // namespace reelbox
