#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "console/text.hpp"

namespace reelbox::tool {
namespace {

constexpr char kExportUsage[] =
    "usage: reelbox-data export [--format csv|json] FILE\n"
    "\n"
    "Writes every record of FILE that is not removed, in slot order, to standard output in\n"
    "UTF-8, with the trailing blanks of each field removed: as CSV (RFC 4180, a header row of\n"
    "the six captions; the default) or as a JSON array of objects keyed by caption, with the\n"
    "slot number.\n";

const CommandSyntax kExportSyntax{
    .name = "export",
    .usage = kExportUsage,
    .options = {{.name = "--format", .takes_value = true, .joined_value = true}},
};

/// Calls `visit` with each slot of a data file that is in use and its number, in slot order;
/// one slot at a time, so that a file of any length takes little memory.
void ForEachRecordInUse(DataFile& file,
                        const std::function<void(std::int64_t, const ItemRecord&)>& visit) {
  const std::int64_t count = file.CountSlots();
  ItemRecord record;
  for (std::int64_t k = 1; k <= count; ++k) {
    file.ReadSlot(k, record);
    if (!IsFreeSlot(record)) visit(k, record);
  }
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;  // glyphs of code page 437 are never control characters
  }
  out += '"';
  return out;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kExportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string format = parsed.Value("--format", "csv");
  const std::string& path = parsed.files.front();
  if (format != "csv" && format != "json") {
    return UsageError(kExportSyntax, "the format is csv or json", err);
  }
  DataFile file;
  file.OpenForReading(path);
  if (format == "csv") {
    std::vector<std::string> row;
    for (int i = 1; i <= kFieldCount; ++i)
      row.emplace_back(kFieldCaptions[static_cast<std::size_t>(i)]);
    out << CsvLine(row);
    ForEachRecordInUse(file, [&](std::int64_t, const ItemRecord& record) {
      row.clear();
      for (int i = 1; i <= kFieldCount; ++i) row.push_back(Cp437ToUtf8(TrimTrailing(record.Field(i))));
      out << CsvLine(row);
    });
    return kOk;
  }
  out << "[";
  std::int64_t written = 0;
  ForEachRecordInUse(file, [&](std::int64_t slot, const ItemRecord& record) {
    out << (written == 0 ? "\n" : ",\n") << "  {\"slot\": " << slot;
    for (int i = 1; i <= kFieldCount; ++i) {
      out << ", " << JsonString(kFieldCaptions[static_cast<std::size_t>(i)]) << ": "
          << JsonString(Cp437ToUtf8(TrimTrailing(record.Field(i))));
    }
    out << "}";
    ++written;
  });
  out << (written == 0 ? "]\n" : "\n]\n");
  return kOk;
}

}  // namespace reelbox::tool
