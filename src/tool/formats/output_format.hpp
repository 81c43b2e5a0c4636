#pragma once

// The writers of the formats that export writes besides CSV and JSON.
#include <memory>
#include <ostream>
#include <string_view>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// The writer of the format of that name ("tellico", "tellico-xml", "gcstar", "sqlite") to
/// `out`; nullptr for any other name.
std::unique_ptr<RecordWriter> FormatWriter(std::string_view name, std::ostream& out);

/// Whether a format is of bytes that a terminal does not show (a zip, a database), which
/// export writes only to a file named with -o.
bool WritesBinary(std::string_view name);

}  // namespace reelbox::tool
