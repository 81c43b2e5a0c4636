#pragma once

// What the fuzz targets of the import's readers share: any bytes read through the reader
// their content calls for, which ends without a crash; and every record read that a data
// file can hold, written in a format and read back, comes back byte for byte.
#include <sys/mman.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/fd_io.hpp"
#include "store/item_record.hpp"
#include "tool/csv_records.hpp"
#include "tool/formats/input_format.hpp"
#include "tool/formats/output_format.hpp"
#include "tool/import_steps.hpp"

namespace reelbox::fuzzing {

/// The reader that an import would read `bytes` with, through a file in memory for CSV.
inline std::unique_ptr<tool::RecordReader> ReaderOf(std::string_view bytes) {
  if (tool::IsFormatOfItsOwn(bytes.substr(0, tool::kBytesThatTell))) {
    return tool::FormatReader(bytes, "fuzz");
  }
  UniqueFd file(::memfd_create("fuzz", MFD_CLOEXEC));
  if (!file || WriteAll(file.get(), bytes).error != 0) std::abort();
  return std::make_unique<tool::CsvRecords>(std::move(file), "fuzz", tool::CsvOptions{});
}

/// One pass of the import's steps over the reader: the records taken, each with a place.
inline std::vector<ItemRecord> OnePass(tool::RecordReader& reader, const tool::ColumnMap& map) {
  std::vector<ItemRecord> records;
  tool::ReadMapAndCheck(
      reader, map, {.verbatim = true},
      [&](const ItemRecord& record, const std::string& place) {
        if (place.empty()) std::abort();
        records.push_back(record);
      },
      [](const std::string& told) {
        if (told.empty()) std::abort();
      });
  return records;
}

/// The records of `bytes` that a data file can hold, as an import reads them with `options`;
/// the reading must end, and read again from the start give the same records.
inline std::vector<ItemRecord> RecordsOf(std::string_view bytes,
                                         const tool::MapOptions& options = {}) {
  try {
    const std::unique_ptr<tool::RecordReader> reader = ReaderOf(bytes);
    if (!reader->ColumnsProblem().empty() || reader->Columns().empty()) return {};
    std::vector<std::string> refusals;
    std::ostringstream notes;
    const tool::ColumnMap map = tool::MapColumns(*reader, options, refusals, notes);
    if (map.field_of_column.empty()) return {};
    const std::vector<ItemRecord> records = OnePass(*reader, map);
    reader->Rewind();
    if (OnePass(*reader, map) != records) std::abort();
    return records;
  } catch (const tool::ReadFailure& refused) {
    if (std::string_view(refused.what()).empty()) std::abort();
  }
  return {};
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
