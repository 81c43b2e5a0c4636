#include "tool/format_records.hpp"

#include <memory>
#include <sstream>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "text/text.hpp"
#include "tool/formats/output_format.hpp"
#include "tool/import_input.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox::testing {
namespace {

/// The record of six texts given in code page 437, as they are.
ItemRecord Raw(const Fields& fields) { return MakeRecord(fields); }

}  // namespace

std::vector<HardRecord> HardRecords() {
  std::vector<HardRecord> records;
  // Every byte but 0 in some field but the Title, 59 to a field.
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  for (std::size_t start = 0; start < bytes.size(); start += 59 * 5) {
    Fields fields = {"Bytes " + std::to_string(start)};
    for (std::size_t f = 1; f < 6; ++f) fields[f] = bytes.substr(start + (f - 1) * 59, 59);
    records.push_back({"code page 437 bytes", Raw(fields)});
  }
  records.push_back(
      {"quotes, < and &", Raw({"\"Crocodile\" Dundee <&amp;>", "Paul Hogan & 'Linda' <x>", "1986",
                               "<VHS>", "PG&13", "&#65;"})});
  records.push_back(
      {"commas and semicolons", Raw({"Heat, the film; again", "Al Pacino,Robert De Niro", "1995",
                                     "DVD; VHS", "R;PG", "1,200"})});
  records.push_back({"60 characters in every field",
                     Raw({std::string(60, 'T'), std::string(60, 'A'), std::string(60, '9'),
                          std::string(60, 'F'), std::string(60, 'R'), std::string(60, 'V')})});
  records.push_back(
      {"leading blanks", Raw({"  Scarface", " Al Pacino", " 1983", "  DVD", " R", " 5"})});
  records.push_back({"a Release Year that is no number",
                     Raw({"Lone Star", "Chris Cooper", "c. 1996", "dvd", "R", "$5"})});
  records.push_back(
      {"years that a number does not give back", Raw({"Early", "", "0999", "", "", "1e3"})});
  records.push_back({"Actors of blanks and commas", Raw({"Odd cast", ", ,", "", "", "", ""})});
  records.push_back({"Actors in rows", Raw({"Star Wars",
                                            "Mark Hamill, Harrison Ford, Carrie "
                                            "Fisher",
                                            "1977", "VHS", "PG", "19.95"})});
  records.push_back({"ratings that are ages", Raw({"Young", "", "2001", "", "12", ""})});
  records.push_back({"a zero byte", Raw({std::string("Zero\0byte", 9), std::string(1, '\0'), "", "",
                                         "", std::string("1\0", 2)})});
  records.push_back({"a blank record", Raw({"", "", "", "", "", ""})});
  records.push_back({"the text of a kept field",
                     Raw({"Title: Kept", "Release Year: 1999", "Value: 5", "", "", ""})});
  return records;
}

std::vector<ItemRecord> ManyRecords(int count) {
  const std::vector<HardRecord> hard = HardRecords();
  std::vector<ItemRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    ItemRecord record = hard[static_cast<std::size_t>(n) % hard.size()].record;
    if (n % 3 == 0) {
      record = MakeRecord({"Title " + std::to_string(n), "Actor " + std::to_string(n % 97),
                           std::to_string(1900 + n % 120), n % 2 ? "DVD" : "VHS",
                           n % 5 ? "PG" : "R", std::to_string(n % 1000) + ".95"});
    }
    // Every record its own Title, with its number at the end where there is room.
    const std::string mark = "#" + std::to_string(n);
    std::string title(TrimTrailing(record.Field(1)));
    title = title.substr(0, kFieldWidth - mark.size()) + mark;
    record.SetField(1, title);
    records.push_back(record);
  }
  return records;
}

std::string Written(std::string_view format, const std::vector<ItemRecord>& records) {
  std::ostringstream out;
  const std::unique_ptr<tool::RecordWriter> writer = tool::FormatWriter(format, out);
  for (std::size_t i = 0; i < records.size(); ++i) {
    writer->Add(static_cast<std::int64_t>(i + 1), records[i]);
  }
  writer->Finish();
  return out.str();
}

ReadBack ReadRecords(std::string_view bytes, const tool::FieldRules& rules,
                     const tool::MapOptions& options) {
  const TempDir dir;
  const std::string path = (dir.path() / "in").string();
  WriteText(path, std::string(bytes));
  const auto nameless = [&](std::string text) {
    if (text.starts_with(path + ": ")) return text.substr(path.size() + 2);
    if (text.starts_with(path + ":")) return "line " + text.substr(path.size() + 1);
    return text;
  };
  ReadBack back;
  try {
    const std::unique_ptr<tool::RecordReader> reader =
        tool::OpenImportInput(path, tool::CsvOptions{});
    if (!reader->ColumnsProblem().empty()) {
      back.problems.push_back(nameless(reader->ColumnsProblem()));
      return back;
    }
    std::vector<std::string> refusals;
    std::ostringstream notes;
    const tool::ColumnMap map = tool::MapColumns(*reader, options, refusals, notes);
    for (const std::string& refusal : refusals) back.problems.push_back(nameless(refusal));
    if (map.field_of_column.empty()) return back;
    back.kind = reader->Kind().empty() ? map.kind : reader->Kind();
    tool::FieldRules checked = rules;
    checked.quotes_refused = map.by_captions && !reader->KeepsQuotes() && !rules.verbatim;
    const tool::PassResult pass = tool::ReadMapAndCheck(
        *reader, map, checked,
        [&](const ItemRecord& record, const std::string& place) {
          back.records.push_back(record);
          back.places.push_back(nameless(place));
        },
        [&](const std::string& problem) { back.problems.push_back(nameless(problem)); });
    back.foreign = pass.foreign.Listed();
  } catch (const tool::ReadFailure& failure) {
    back.problems.push_back(nameless(failure.what()));
  }
  return back;
}

}  // namespace reelbox::testing
