#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.hpp"
#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/data_input.hpp"
#include "tool/record_view.hpp"

namespace reelbox::tool {
namespace {

constexpr char kExportUsage[] =
    "usage: reelbox-data export [OPTIONS] FILE\n"
    "\n"
    "Writes every record of FILE that is not removed, in slot order, to standard output in\n"
    "UTF-8, with the trailing blanks of each field removed: as CSV (RFC 4180, a header row of\n"
    "the captions; the default) or as a JSON array of objects keyed by caption, with the slot\n"
    "number and, beside the Value, its amount as a number. Every byte of a field is written\n"
    "as its code page 437 glyph, a zero byte as \xE2\x90\x80, so that import --verbatim takes the\n"
    "records back byte for byte. FILE - is standard input.\n"
    "\n"
    "  --format csv|json      the form of the output (csv)\n"
    "  --sort FIELD           records in the order of a field: stable, letters in any case,\n"
    "                         the Value by its amount, the Release Year by number\n"
    "  --where FIELD=TEXT     only records whose FIELD holds TEXT, letters in any case, as\n"
    "                         SEARCH finds them; FIELD any for any field; given more than\n"
    "                         once, all must hold\n"
    "  --fields LIST          only these fields, in this order: captions and commas, as\n"
    "                         Title,Value\n"
    "  --bom                  a byte order mark first, for spreadsheets (CSV only)\n"
    "  --spreadsheet-safe     a ' before every field that begins with =, +, - or @, so that\n"
    "                         a spreadsheet takes none for a formula (CSV only)\n"
    "  --                     ends the options\n"
    "\n"
    "A FIELD is a caption in any case: Title, Actors, Release Year (or release-year),\n"
    "Format, Rating, Value.\n";

/// The fields named by a --fields list, in its order; empty when the list is refused, with
/// the reason in `refusal`.
std::vector<int> FieldList(const std::string& list, std::string& refusal) {
  std::vector<int> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma - start);
    const int field = FieldNamed(name);
    if (field == 0) {
      refusal = NotACaption("--fields", name);
      return {};
    }
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) {
      refusal = "--fields names " + std::string(kFieldCaptions[static_cast<std::size_t>(field)]) +
                " twice";
      return {};
    }
    fields.push_back(field);
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::string CheckFormat(const std::string& format) {
  return format == "csv" || format == "json" ? "" : "the format is csv or json";
}

std::string CheckFieldList(const std::string& list) {
  std::string refusal;
  FieldList(list, refusal);
  return refusal;
}

const CommandSyntax kExportSyntax{
    .name = "export",
    .usage = kExportUsage,
    .options =
        {{.name = "--format", .takes_value = true, .joined_value = true},
         kSortOption,
         kWhereOption,
         {.name = "--fields", .takes_value = true, .joined_value = true, .check = CheckFieldList},
         {.name = "--bom"},
         {.name = "--spreadsheet-safe"}},
};

/// A field as export writes it: its trailing blanks removed, every byte as its glyph and a
/// zero byte, which the code page draws as a blank, as the symbol for it (U+2400), so that
/// no byte is taken for another.
std::string ExportedText(std::string_view field) {
  std::string text;
  for (const char c : TrimTrailing(field)) {
    const auto byte = static_cast<std::uint8_t>(c);
    text += byte == 0 ? std::string_view("\xE2\x90\x80") : Cp437Glyph(byte);
  }
  return text;
}

/// A field begins with a character that a spreadsheet takes as the start of a formula.
bool LooksLikeAFormula(std::string_view text) {
  return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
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

/// An amount as a JSON number, as short as it can be and still read back the same; null
/// for one too large for any number.
std::string JsonNumber(double amount) {
  if (!std::isfinite(amount)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, amount);
  return std::string(text, result.ptr);
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kExportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string format = parsed.Value("--format", "csv");
  const std::string& path = parsed.files.front();
  if (!CheckFormat(format).empty()) return UsageError(kExportSyntax, CheckFormat(format), err);
  const bool bom = parsed.Has("--bom");
  const bool spreadsheet_safe = parsed.Has("--spreadsheet-safe");
  if (format == "json" && (bom || spreadsheet_safe)) {
    return UsageError(kExportSyntax,
                      std::string(bom ? "--bom" : "--spreadsheet-safe") + " is for CSV, not JSON",
                      err);
  }
  std::vector<int> fields = {1, 2, 3, 4, 5, 6};
  if (parsed.Has("--fields")) {
    std::string refusal;
    fields = FieldList(parsed.Value("--fields", ""), refusal);
  }
  const RecordView view = ViewAskedFor(parsed);

  DataFile file;
  OpenToRead(file, path, err);
  if (format == "csv") {
    std::vector<std::string> row;
    for (const int i : fields) row.emplace_back(kFieldCaptions[static_cast<std::size_t>(i)]);
    if (bom) out << "\xEF\xBB\xBF";
    out << CsvLine(row);
    view.ForEach(file, [&](std::int64_t, const ItemRecord& record) {
      row.clear();
      for (const int i : fields) {
        std::string text = ExportedText(record.Field(i));
        if (spreadsheet_safe && LooksLikeAFormula(text)) text.insert(0, "'");
        row.push_back(std::move(text));
      }
      out << CsvLine(row);
      return static_cast<bool>(out);  // output that fails ends the export at once
    });
    return kOk;
  }
  out << "[";
  std::int64_t written = 0;
  view.ForEach(file, [&](std::int64_t slot, const ItemRecord& record) {
    out << (written == 0 ? "\n" : ",\n") << "  {\"slot\": " << slot;
    for (const int i : fields) {
      out << ", " << JsonString(kFieldCaptions[static_cast<std::size_t>(i)]) << ": "
          << JsonString(ExportedText(record.Field(i)));
      if (i == kFieldCount) {
        out << ", \"amount\": " << JsonNumber(AmountOf(TrimTrailing(record.Field(i))));
      }
    }
    out << "}";
    ++written;
    return static_cast<bool>(out);
  });
  out << (written == 0 ? "]\n" : "\n]\n");
  return kOk;
}

}  // namespace reelbox::tool
