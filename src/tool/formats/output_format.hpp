#pragma once

// The writer of each format that export writes.
#include <memory>
#include <ostream>
#include <string_view>

#include "tool/formats/record_format.hpp"
#include "tool/formats/text_writers.hpp"

namespace reelbox::tool {

/// The names of the formats, as --format takes them.
inline constexpr std::string_view kOutputFormats[] = {"csv",         "json",   "tellico",
                                                      "tellico-xml", "gcstar", "sqlite"};

/// The writer of the format of that name to `out`; nullptr for a name that is none. The
/// text options count for CSV and JSON.
std::unique_ptr<RecordWriter> FormatWriter(std::string_view name, std::ostream& out,
                                           const TextOptions& text = {});

/// Whether a format takes the text options (--fields, and for CSV --bom and
/// --spreadsheet-safe).
bool IsTextFormat(std::string_view name);

/// Whether a format is of bytes that a terminal does not show (a zip, a database), which
/// export writes only to a file named with -o.
bool WritesBinary(std::string_view name);

}  // namespace reelbox::tool
