#pragma once

#include <string>

#include "app/program_state.hpp"

namespace reelbox {

/// The LOAD activity: makes another existing data file, chosen in the file-selection
/// window, the file in use; Cancel keeps the file in use before.
void LoadDataFile(ProgramState& state);

/// The size check of a chosen data file: opens `CurrentPath` and counts its slots. More
/// than 32000 give "File too large" and put "VIDEO1.DAT" in use. A file that cannot be
/// opened or counted gives its message ("Error! File Corrupted" for 62, "Error! Bad file
/// mode/name" for 64, none for the others) and puts `SavedFile` and `SavedPath` back in use.
void CheckDataFile(ProgramState& state, const std::string& SavedFile, const std::string& SavedPath);

/// The message of a data file that could not be opened for LOAD or CREATE: "Error! File
/// Corrupted" for 62, "Error! Bad file mode/name" for 64, none for the others.
void ReportOpenFailure(ProgramState& state, int number);

}  // namespace reelbox
