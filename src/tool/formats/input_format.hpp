#pragma once

// The reader that the content of a file calls for, whatever its name: a zip archive is a
// Tellico .tc file, "SQLite format 3" a database, XML a Tellico or GCstar collection by its
// root element, anything else CSV.
#include <memory>
#include <optional>
#include <string_view>

#include "tool/formats/csv_columns.hpp"
#include "tool/formats/record_format.hpp"
#include "tool/text_encoding.hpp"

namespace reelbox::tool {

/// What the command line asks of the reading.
struct InputOptions {
  TextEncoding encoding = TextEncoding::kUtf8;  // of a CSV file
  std::optional<char> delimiter = {};           // of a CSV file; found from its header row
  ColumnOptions columns = {};                   // of a CSV file
};

/// The reader of `bytes`, found by their content. Throws FormatError for what no reader
/// takes, and for options that the file's format does not have (--map for a database).
std::unique_ptr<RecordReader> OpenRecordReader(std::string_view bytes, const InputOptions& options);

/// The delimiter of a CSV file in UTF-8: of comma, semicolon and tab, the one that splits
/// its header row into the most columns known by name (then into the most columns; a comma
/// when none does better).
char FoundDelimiter(std::string_view text);

}  // namespace reelbox::tool
