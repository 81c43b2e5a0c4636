#pragma once

#include <string>

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The CREATE activity: asks for the short name of a new data file, makes it the file in
/// use and opens it once, which creates it when missing (an existing file keeps its
/// records). A name that fails the checks, Cancel or Enter alone put "VIDEO1.DAT" in use.
/// `file` is the data file it opens and closes again.
void CreateNewDataFile(Console& con, ProgramState& state, DataFile& file);

/// The message for a name typed into CREATE that breaks the short-name rules ("Filename too
/// long", "No comma allowed in filename", ...), or an empty text when it keeps them.
std::string FilenameProblem(const std::string& answer);

}  // namespace reelbox
