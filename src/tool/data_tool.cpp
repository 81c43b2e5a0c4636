#include "tool/data_tool.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "console/amount.hpp"
#include "console/cp437.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "reports/catalogue.hpp"
#include "tool/csv.hpp"

namespace reelbox {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr std::size_t kLongestValue = 7;

constexpr char kMainUsage[] =
    "usage: reelbox-data COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Works on REELBOX data files (headerless files of 360-byte slots).\n"
    "\n"
    "commands:\n"
    "  export [--format csv|json] FILE   the records in use, to standard output\n"
    "  import [--dry-run] CSV FILE       adds the rows of a CSV file to FILE\n"
    "  check FILE                        reports what is odd about FILE\n"
    "  report [--date MM-DD-YYYY] FILE   the printed catalogue, to standard output\n"
    "\n"
    "'reelbox-data COMMAND --help' tells more about a command.\n";

constexpr char kExportUsage[] =
    "usage: reelbox-data export [--format csv|json] FILE\n"
    "\n"
    "Writes every record of FILE that is not removed, in slot order, to standard output in\n"
    "UTF-8, with the trailing blanks of each field removed: as CSV (RFC 4180, a header row of\n"
    "the six captions; the default) or as a JSON array of objects keyed by caption, with the\n"
    "slot number.\n";

constexpr char kImportUsage[] =
    "usage: reelbox-data import [--dry-run] CSV FILE\n"
    "\n"
    "Adds the rows of a CSV file to FILE (created when missing), filling removed slots among\n"
    "the first 32000 first, as adding in REELBOX does. The first row names the columns: the\n"
    "six captions Title, Actors, Release Year, Format, Rating and Value, in any order; a\n"
    "missing column is left blank. Every field holds at most 60 characters, the Value at most\n"
    "7, no double quote and no character that code page 437 lacks; the Title must not be\n"
    "blank nor begin with the block ■ that marks a removed record. A row that breaks a rule\n"
    "is reported with its line number, and then nothing is written. The change is made in one\n"
    "step: a failure part way leaves FILE as it was. --dry-run only checks.\n";

constexpr char kCheckUsage[] =
    "usage: reelbox-data check FILE\n"
    "\n"
    "Reports the slots of FILE, the records in use and removed, and what is odd: a length\n"
    "that is not a multiple of 360, a short last slot, more than 32000 slots, fields holding\n"
    "control bytes or a double quote, Values that count as 0 though they are not blank, and\n"
    "runs of slots in a hole of the file (zero bytes only, as in a file sized by truncate).\n"
    "Exit status 0 when nothing is odd, 1 otherwise.\n";

constexpr char kReportUsage[] =
    "usage: reelbox-data report [--date MM-DD-YYYY] FILE\n"
    "\n"
    "Writes the catalogue of FILE as REELBOX prints it, page by page with form feeds but\n"
    "without the questions between pages, to standard output in UTF-8, for a file or any\n"
    "printer. --date sets the date printed in the header (today by default).\n";

std::string Trimmed(std::string_view field) {
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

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

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string format = "csv";
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") {
      out << kExportUsage;
      return kOk;
    }
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (args[i].rfind("--format=", 0) == 0) {
      format = args[i].substr(9);
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "reelbox-data export: unknown option '" << args[i] << "'\n" << kExportUsage;
      return kUsage;
    } else if (path.empty()) {
      path = args[i];
    } else {
      err << "reelbox-data export: one FILE only\n" << kExportUsage;
      return kUsage;
    }
  }
  if (path.empty() || (format != "csv" && format != "json")) {
    err << (path.empty() ? "reelbox-data export: no FILE\n" : "reelbox-data export: the format is csv or json\n")
        << kExportUsage;
    return kUsage;
  }
  DataFile file;
  file.OpenForReading(path);
  if (format == "csv") {
    std::vector<std::string> row;
    for (int i = 1; i <= kFieldCount; ++i) row.emplace_back(kFieldCaptions[static_cast<std::size_t>(i)]);
    out << CsvLine(row);
    ForEachRecordInUse(file, [&](std::int64_t, const ItemRecord& record) {
      row.clear();
      for (int i = 1; i <= kFieldCount; ++i) row.push_back(Cp437ToUtf8(Trimmed(record.Field(i))));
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
          << JsonString(Cp437ToUtf8(Trimmed(record.Field(i))));
    }
    out << "}";
    ++written;
  });
  out << (written == 0 ? "]\n" : "\n]\n");
  return kOk;
}

/// The reason a field of an imported row breaks a rule, or nothing.
std::string FieldProblem(int index, const std::string& utf8, std::string& cp437) {
  const std::string caption(kFieldCaptions[static_cast<std::size_t>(index)]);
  const auto converted = Utf8ToCp437(utf8);
  if (!converted) return caption + " holds a character that code page 437 lacks";
  cp437 = *converted;
  // A control byte in the file is refused; a glyph ("§", "☺") is the character it draws, as
  // when it is typed in REELBOX.
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return caption + " holds a control character";
  }
  if (cp437.find('"') != std::string::npos) return caption + " holds a double quote";
  if (cp437.size() > kFieldWidth) return caption + " is longer than 60 characters";
  if (index == kFieldCount && Trimmed(cp437).size() > kLongestValue) {
    return caption + " is longer than 7 characters";
  }
  if (index == 1 && Trimmed(cp437).empty()) return caption + " is blank";
  if (index == 1 && TitleLooksRemoved(cp437)) {
    return caption + " begins with ■, the mark of a removed record";
  }
  return {};
}

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool dry_run = false;
  std::vector<std::string> paths;
  for (const std::string& a : args) {
    if (a == "--help") {
      out << kImportUsage;
      return kOk;
    }
    if (a == "--dry-run") {
      dry_run = true;
    } else if (!a.empty() && a[0] == '-') {
      err << "reelbox-data import: unknown option '" << a << "'\n" << kImportUsage;
      return kUsage;
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 2) {
    err << "reelbox-data import: a CSV file and a data FILE\n" << kImportUsage;
    return kUsage;
  }
  const std::string& csv_path = paths[0];
  const std::string& data_path = paths[1];
  std::ifstream csv_in(csv_path, std::ios::binary);
  if (!csv_in) {
    err << "reelbox-data: cannot read " << csv_path << "\n";
    return kFailed;
  }
  std::stringstream csv_text;
  csv_text << csv_in.rdbuf();
  const std::string text = csv_text.str();

  CsvReader reader(text);
  std::vector<std::string> fields;
  int line = 0;
  std::string problem;
  std::vector<std::string> errors;
  std::vector<int> column_field;  // for each column, the field it fills
  if (!reader.Next(fields, line, problem)) {
    err << csv_path << ": the file is empty; it needs a header row of the captions\n";
    return kFailed;
  }
  bool any_caption = false;
  for (const std::string& name : fields) {
    const std::string trimmed = Trimmed(name.substr(std::min(name.find_first_not_of(' '), name.size())));
    int found = 0;
    for (int i = 1; i <= kFieldCount; ++i) {
      if (trimmed == kFieldCaptions[static_cast<std::size_t>(i)]) found = i;
    }
    if (found != 0) any_caption = true;
    if (found != 0 && std::find(column_field.begin(), column_field.end(), found) != column_field.end()) {
      errors.push_back(csv_path + ":1: the column " + trimmed + " comes twice");
    }
    column_field.push_back(found);
  }
  if (!any_caption) {
    err << csv_path << ":1: missing header row: the first row names the columns (Title, Actors, "
                       "Release Year, Format, Rating, Value)\n";
    return kFailed;
  }
  for (std::size_t c = 0; c < fields.size(); ++c) {
    if (column_field[c] == 0) errors.push_back(csv_path + ":1: unknown column '" + fields[c] + "'");
  }

  std::vector<ItemRecord> records;
  while (reader.Next(fields, line, problem)) {
    const std::string where = csv_path + ":" + std::to_string(line) + ": ";
    if (!problem.empty()) {
      errors.push_back(where + problem);
      break;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // an empty line
    if (fields.size() != column_field.size()) {
      errors.push_back(where + std::to_string(fields.size()) + " fields where the header row has " +
                       std::to_string(column_field.size()));
      continue;
    }
    std::array<std::string, 7> values{};
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (column_field[c] != 0) values[static_cast<std::size_t>(column_field[c])] = fields[c];
    }
    ItemRecord record;
    bool good = true;
    for (int i = 1; i <= kFieldCount; ++i) {
      std::string cp437;
      const std::string why = FieldProblem(i, values[static_cast<std::size_t>(i)], cp437);
      if (!why.empty()) {
        errors.push_back(where + why);
        good = false;
        break;
      }
      record.SetField(i, cp437);
    }
    if (good) records.push_back(record);
  }

  // Where the records go: removed slots among the first 32000 first, then after the last
  // slot. From here on the file is locked; an import that writes reads it from the copy that
  // it changes, which holds the same bytes.
  std::optional<DataFileUpdate> update;
  DataFile reading;
  DataFile* source = nullptr;
  if (!dry_run && errors.empty()) {
    update.emplace(data_path);
    source = &update->file();
  } else if (FileExists(data_path)) {
    reading.OpenForReading(data_path);
    source = &reading;
  }
  std::vector<std::int64_t> targets;
  std::int64_t slots = 0;
  if (source != nullptr) {
    slots = source->CountSlots();
    ItemRecord record;
    const std::int64_t last = std::min<std::int64_t>(slots, kMaxSlots);
    for (std::int64_t k = 1; k <= last && targets.size() < records.size(); ++k) {
      source->ReadSlot(k, record);
      if (IsFreeSlot(record)) targets.push_back(k);
    }
  }
  const std::size_t reused = targets.size();
  for (std::int64_t k = slots + 1; targets.size() < records.size() && k <= kMaxSlots; ++k)
    targets.push_back(k);
  if (errors.empty() && targets.size() < records.size()) {
    errors.push_back(data_path + ": the file can take " + std::to_string(targets.size()) +
                     " more records (at most 32000 slots); the CSV file holds " +
                     std::to_string(records.size()));
  }
  if (!errors.empty()) {
    for (const std::string& e : errors) err << e << "\n";
    err << "reelbox-data import: nothing was written\n";
    return kFailed;
  }

  const std::string counts = std::to_string(records.size()) + " records to " + data_path + " (" +
                             std::to_string(reused) + " into removed slots, " +
                             std::to_string(records.size() - reused) + " after the last slot)";
  if (dry_run) {
    out << "would add " << counts << "\n";
    return kOk;
  }
  for (std::size_t n = 0; n < records.size(); ++n) update->file().WriteSlot(targets[n], records[n]);
  update->Commit();
  out << "added " << counts << "\n";
  return kOk;
}

int Check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string path;
  for (const std::string& a : args) {
    if (a == "--help") {
      out << kCheckUsage;
      return kOk;
    }
    if (!a.empty() && a[0] == '-') {
      err << "reelbox-data check: unknown option '" << a << "'\n" << kCheckUsage;
      return kUsage;
    }
    if (!path.empty()) {
      err << "reelbox-data check: one FILE only\n" << kCheckUsage;
      return kUsage;
    }
    path = a;
  }
  if (path.empty()) {
    err << "reelbox-data check: no FILE\n" << kCheckUsage;
    return kUsage;
  }
  DataFile file;
  file.OpenForReading(path);
  const std::uint64_t length = file.Length();
  const std::int64_t slots = file.CountSlots();
  std::vector<std::string> findings;
  std::int64_t in_use = 0;
  std::int64_t removed = 0;
  ItemRecord record;
  for (std::int64_t k = 1; k <= slots;) {
    // Slots that lie wholly in a hole of the file (as a file sized by truncate has, perhaps
    // billions of them) hold zero bytes only: in use, and told as one run, not read.
    const DataFile::StoredSlots stored = file.StoredSlotsFrom(k);
    const std::int64_t first = std::min(stored.first, slots + 1);
    if (first > k) {
      in_use += first - k;
      findings.push_back((first - k == 1
                              ? "slot " + std::to_string(k)
                              : "slots " + std::to_string(k) + " to " + std::to_string(first - 1)) +
                         ": zero bytes only (a hole in the file)");
      k = first;
      continue;
    }
    for (const std::int64_t end = std::min(stored.end, slots + 1); k < end; ++k) {
      file.ReadSlot(k, record);
      if (IsFreeSlot(record)) {
        ++removed;
        continue;
      }
      ++in_use;
      const std::string where = "slot " + std::to_string(k) + ": ";
      for (int i = 1; i <= kFieldCount; ++i) {
        const std::string_view field = record.Field(i);
        const std::string caption(kFieldCaptions[static_cast<std::size_t>(i)]);
        const bool control = std::any_of(field.begin(), field.end(), [](char c) {
          const auto b = static_cast<unsigned char>(c);
          return b < 32 || b == 127;
        });
        if (control) findings.push_back(where + caption + " holds control bytes");
        if (field.find('"') != std::string_view::npos)
          findings.push_back(where + caption + " holds a double quote");
      }
      const std::string value = Trimmed(record.Field(kFieldCount));
      if (value.find_first_not_of(' ') != std::string::npos && !BeginsWithNumber(value)) {
        findings.push_back(where + "Value \"" +
                           Cp437ToUtf8(value.substr(value.find_first_not_of(' '))) +
                           "\" counts as 0");
      }
    }
  }
  const std::uint64_t rest = length % kSlotSize;
  if (rest != 0) {
    findings.push_back("the length, " + std::to_string(length) + " bytes, is not a multiple of 360");
    if (static_cast<std::uint64_t>(slots) * kSlotSize > length) {
      findings.push_back("slot " + std::to_string(slots) + " is short: " + std::to_string(rest) +
                         " of 360 bytes (the rest reads as zero bytes)");
    } else {
      findings.push_back("the last " + std::to_string(rest) + " bytes, after slot " + std::to_string(slots) +
                         ", are never read");
    }
  }
  if (slots > kMaxSlots) {
    findings.push_back(std::to_string(slots) + " slots: more than the 32000 a data file may hold");
  }

  out << path << ": " << length << " bytes, " << slots << " slots\n"
      << "  records in use: " << in_use << "\n"
      << "  removed slots:  " << removed << "\n";
  if (findings.empty()) {
    out << "no findings\n";
    return kOk;
  }
  out << "findings:\n";
  for (const std::string& f : findings) out << "  " << f << "\n";
  return kFailed;
}

bool IsDateText(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int month = std::stoi(text.substr(0, 2));
  const int day = std::stoi(text.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d-%Y", &local);
  return buf;
}

int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string date;
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") {
      out << kReportUsage;
      return kOk;
    }
    if (args[i] == "--date" && i + 1 < args.size()) {
      date = args[++i];
      if (!IsDateText(date)) {
        err << "reelbox-data report: the date is MM-DD-YYYY, as 12-23-2026\n";
        return kUsage;
      }
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "reelbox-data report: unknown option '" << args[i] << "'\n" << kReportUsage;
      return kUsage;
    } else if (path.empty()) {
      path = args[i];
    } else {
      err << "reelbox-data report: one FILE only\n" << kReportUsage;
      return kUsage;
    }
  }
  if (path.empty()) {
    err << "reelbox-data report: no FILE\n" << kReportUsage;
    return kUsage;
  }
  DataFile file;
  file.OpenForReading(path);
  std::array<std::string, 7> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = std::string(kFieldCaptions[i]);
  // The header names the file as the program's screen does: without its directory.
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const CatalogueHeading heading{"Video Collection", date.empty() ? Today() : date, name, labels};
  ItemRecord record;
  CatalogueStream stream(out);
  WriteCatalogue(
      heading, file.CountSlots(),
      [&](std::int64_t k) -> const ItemRecord& {
        file.ReadSlot(k, record);
        return record;
      },
      stream);
  out.flush();
  if (!out) {
    err << "reelbox-data report: the catalogue could not be written out\n";
    return kFailed;
  }
  return kOk;
}

}  // namespace

int DataToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kMainUsage;
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    out << kMainUsage;
    return kOk;
  }
  if (command == "--version") {
    out << "reelbox-data " << REELBOX_VERSION << "\n";
    return kOk;
  }
  try {
    if (command == "export") return Export(rest, out, err);
    if (command == "import") return Import(rest, out, err);
    if (command == "check") return Check(rest, out, err);
    if (command == "report") return Report(rest, out, err);
  } catch (const PlatformError& e) {
    err << "reelbox-data: " << e.what() << "\n";
    return kFailed;
  }
  err << "reelbox-data: unknown command '" << command << "'\n" << kMainUsage;
  return kUsage;
}

}  // namespace reelbox
