#pragma once

#include <memory>
#include <string>

#include "tool/csv_records.hpp"
#include "tool/record_reader.hpp"

namespace reelbox::tool {

/// The reader of the input of an import (standard input for "-"), by its content: a
/// Tellico, GCstar or SQLite file is read by the reader of its format, anything else as CSV
/// with `options`. Throws `ReadFailure` for a file that cannot be read or breaks its
/// format, saying what and naming the file.
std::unique_ptr<RecordReader> OpenImportInput(const std::string& path, const CsvOptions& options);

}  // namespace reelbox::tool
