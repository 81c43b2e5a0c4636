#pragma once

#include <string>

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// The data file in use, as the header names it and as it is opened.
struct FileInUse {
  std::string file;
  std::string path;
};

/// Puts the data file named on the command line in use, as if LOAD had chosen it:
/// `CurrentPath` becomes `path` (within the start-up directory when it is relative) and
/// `CurrentFile` the name after its last slash. Gives the file in use before.
FileInUse NameDataFile(ProgramState& state, const std::string& path);

/// LOAD's size check of the file named, with LOAD's messages, over the screen shown. As LOAD
/// never chooses a file that is not there, a file that is missing or cannot be read is
/// refused too, with the reason in the words of the file activities ("Error! Path not
/// found", ...), and nothing is made. A file refused puts `before` back in use.
void CheckNamedDataFile(Console& con, ProgramState& state, DataFile& file, const FileInUse& before);

}  // namespace reelbox
