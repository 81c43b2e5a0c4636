#pragma once

// What the fuzz targets of the import's readers share: any bytes read through the reader
// their content calls for, which ends without a crash; and every record read that a data
// file can hold, written in a format and read back, comes back byte for byte.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/field_check.hpp"
#include "tool/formats/input_format.hpp"
#include "tool/formats/output_format.hpp"

namespace reelbox::fuzzing {

/// The records of `bytes` that a data file can hold, as read with `options`; the reading
/// must end and every record say where it stands.
inline std::vector<ItemRecord> RecordsOf(std::string_view bytes,
                                         const tool::InputOptions& options = {}) {
  std::vector<ItemRecord> records;
  try {
    const std::unique_ptr<tool::RecordReader> reader = tool::OpenRecordReader(bytes, options);
    if (reader->Kind().empty()) std::abort();
    tool::SourceRecord source;
    std::size_t read = 0;
    while (reader->Next(source)) {
      if (source.where.empty() || ++read > bytes.size() + 1) std::abort();
      if (!source.problem.empty()) continue;
      ItemRecord record;
      bool fits = true;
      for (int i = 1; i <= kFieldCount && fits; ++i) {
        const tool::CheckedField checked =
            tool::CheckField(i, source.fields[static_cast<std::size_t>(i)], {.verbatim = true});
        fits = checked.problem.empty();
        record.SetField(i, checked.cp437);
      }
      if (fits) records.push_back(record);
    }
    reader->Foreign().Listed();
  } catch (const tool::FormatError& refused) {
    if (std::string_view(refused.what()).empty()) std::abort();
  }
  return records;
}

/// Writes the records in `format` and reads them back: they must come back as they were.
inline void WrittenAndReadBack(const std::vector<ItemRecord>& records, std::string_view format) {
  std::ostringstream out;
  const std::unique_ptr<tool::RecordWriter> writer = tool::FormatWriter(format, out);
  for (std::size_t i = 0; i < records.size(); ++i) {
    writer->Add(static_cast<std::int64_t>(i + 1), records[i]);
  }
  writer->Finish();
  if (RecordsOf(out.str()) != records) std::abort();
}

}  // namespace reelbox::fuzzing
