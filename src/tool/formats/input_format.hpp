#pragma once

// The reader that the content of a file calls for, whatever its name: a zip archive is a
// Tellico .tc file, "SQLite format 3" a database, XML a Tellico or GCstar collection by its
// root element; anything else is CSV, which the CSV reader reads.
#include <memory>
#include <string>
#include <string_view>

#include "tool/record_reader.hpp"

namespace reelbox::tool {

/// How many first bytes of a file tell whether it is one of the formats below.
inline constexpr std::size_t kBytesThatTell = 4096;

/// Whether the first bytes of a file are those of a zip archive, a SQLite database or XML.
bool IsFormatOfItsOwn(std::string_view first_bytes);

/// The reader of the file `name` of such a format, whose bytes are `bytes`. Throws
/// FormatError for a file that breaks its format.
std::unique_ptr<RecordReader> FormatReader(std::string_view bytes, const std::string& name);

}  // namespace reelbox::tool
