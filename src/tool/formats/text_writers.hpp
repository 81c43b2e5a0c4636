#pragma once

// The writers of reelbox-data's own text formats: CSV (RFC 4180, a header row of the
// captions) and JSON (an array of objects keyed by caption, with the slot and the Value's
// amount).
#include <memory>
#include <ostream>
#include <vector>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// What the text formats take from the command line.
struct TextOptions {
  std::vector<int> fields = {1, 2, 3, 4, 5, 6};  // the fields written, in this order
  bool bom = false;                              // CSV: a byte order mark first, for spreadsheets
  bool spreadsheet_safe = false;  // CSV: a ' before a field that a spreadsheet takes for a formula
};

std::unique_ptr<RecordWriter> CsvWriter(std::ostream& out, const TextOptions& options);
std::unique_ptr<RecordWriter> JsonWriter(std::ostream& out, const TextOptions& options);

}  // namespace reelbox::tool
