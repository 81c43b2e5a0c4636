#pragma once

#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// Prints the record `RecordBuffer` holds: two empty lines and one line per field with its
/// caption, ": " in columns 15 and 16 and the field's 60 characters. A printer failure shows
/// "Error! Printer not ready " and never ends the activity it interrupted. Sets the viewport
/// to rows 5 to 23; the print job has reached the spooler when it returns.
void PrintCurrentRecord(Console& con, const ProgramState& state);

/// Tells a printer failure while records are searched: "Error! Printer not ready " and,
/// below it, what the spooler said.
void ShowPrinterNotReady(Console& con, const PlatformError& failure);

}  // namespace reelbox
