#pragma once

#include "console/console.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// Prints the record `RecordBuffer` holds: two empty lines and one line per field with its
/// caption, ": " in columns 15 and 16 and the field's 60 characters. A printer failure shows
/// "Error! Printer not ready " and never ends the activity it interrupted. Sets the viewport
/// to rows 5 to 23; the print job has reached the spooler when it returns.
void PrintCurrentRecord(Console& con, const ProgramState& state);

}  // namespace reelbox
