#pragma once

#include <string>

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The LOAD activity: makes another existing data file, chosen in the file-selection
/// window, the file in use; Cancel keeps the file in use before. `file` is the data file the
/// size check opens and closes again.
void LoadDataFile(Console& con, ProgramState& state, DataFile& file);

/// The size check of a chosen data file: opens `CurrentPath` and counts its slots. More
/// than 32000 give "File too large" and put "VIDEO1.DAT" in use. A file that cannot be
/// opened or counted gives its message ("Error! File Corrupted" for 62, "Error! Bad file
/// mode/name" for 64, none for the others) and puts `previous_file` and `previous_path` back in
/// use.
void CheckDataFile(Console& con, ProgramState& state, DataFile& file,
                   const std::string& previous_file, const std::string& previous_path);

/// The message of a data file that could not be opened for LOAD or CREATE: "Error! File
/// Corrupted" for 62, "Error! Bad file mode/name" for 64, none for the others.
void ReportOpenFailure(Console& con, int number);

}  // namespace reelbox
