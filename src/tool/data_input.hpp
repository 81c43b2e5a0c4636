#pragma once

#include <ostream>
#include <string>

#include "store/data_file.hpp"

namespace reelbox::tool {

/// What a command calls its FILE in messages and in its output: "standard input" for "-",
/// else the path as given, its control bytes escaped.
std::string FileShown(const std::string& path);

/// Opens the data FILE of a command that only reads it, under a shared lock. "-" is standard
/// input: a file redirected to it is read whole, a pipe or a terminal to its end. When the
/// open put back an import stopped part way, that is said on `err`, once.
void OpenToRead(DataFile& file, const std::string& path, std::ostream& err);

/// What reelbox-data says when opening a file put back an import stopped part way.
std::string JournalPutBackNote(const std::string& name);

}  // namespace reelbox::tool
