#pragma once

#include <string>

#include "store/data_file.hpp"

namespace reelbox::tool {

/// What a command calls its FILE in messages and in its output: "standard input" for "-",
/// else the path as given, its control bytes escaped.
std::string FileShown(const std::string& path);

/// Opens the data FILE of a command that only reads it, under a shared lock. "-" is standard
/// input: a file redirected to it is read whole, a pipe or a terminal to its end.
void OpenToRead(DataFile& file, const std::string& path);

}  // namespace reelbox::tool
