#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/text.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"

namespace reelbox::tool {
namespace {

constexpr std::size_t kLongestValue = 7;

constexpr char kImportUsage[] =
    "usage: reelbox-data import [--dry-run] CSV FILE\n"
    "\n"
    "Adds the rows of a CSV file to FILE (created when missing), filling removed slots among\n"
    "the first 32000 first, as adding in REELBOX does. The first row names the columns: the\n"
    "six captions Title, Actors, Release Year, Format, Rating and Value, in any order; a\n"
    "missing column is left blank. Every field holds at most 60 characters, the Value at most\n"
    "7, no double quote and no character that code page 437 lacks; the Title must not be\n"
    "blank nor begin with the block ■ that marks a removed record. A row that breaks a rule\n"
    "is reported with its line number, and then nothing is written. FILE itself is changed,\n"
    "in place; a failure part way leaves it as it was. --dry-run only checks.\n";

const CommandSyntax kImportSyntax{
    .name = "import",
    .usage = kImportUsage,
    .options = {{.name = "--dry-run"}},
    .files = FileArguments::kCsvAndData,
};

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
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
  if (index == kFieldCount && TrimTrailing(cp437).size() > kLongestValue) {
    return caption + " is longer than 7 characters";
  }
  if (index == 1 && TrimTrailing(cp437).empty()) return caption + " is blank";
  if (index == 1 && TitleLooksRemoved(cp437)) {
    return caption + " begins with ■, the mark of a removed record";
  }
  return {};
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kImportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const bool dry_run = parsed.Has("--dry-run");
  const std::string& csv_path = parsed.files[0];
  const std::string& data_path = parsed.files[1];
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
    const std::string trimmed(Trim(name));
    int found = 0;
    for (int i = 1; i <= kFieldCount; ++i) {
      if (trimmed == kFieldCaptions[static_cast<std::size_t>(i)]) found = i;
    }
    if (found != 0) any_caption = true;
    if (found != 0 &&
        std::find(column_field.begin(), column_field.end(), found) != column_field.end()) {
      errors.push_back(csv_path + ":1: the column " + trimmed + " comes twice");
    }
    column_field.push_back(found);
  }
  if (!any_caption) {
    err << csv_path
        << ":1: missing header row: the first row names the columns (Title, Actors, "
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
  // slot. From here on the file is locked.
  std::optional<DataFileUpdate> update;
  DataFile reading;
  if (!dry_run && errors.empty()) {
    update.emplace(data_path);
  } else if (FileExists(data_path)) {
    reading.OpenForReading(data_path);
  }
  std::vector<std::int64_t> targets;
  std::int64_t slots = 0;
  if (update || reading.IsOpen()) {
    slots = update ? update->CountSlots() : reading.CountSlots();
    ItemRecord record;
    const std::int64_t last = std::min<std::int64_t>(slots, kMaxSlots);
    for (std::int64_t k = 1; k <= last && targets.size() < records.size(); ++k) {
      if (update) {
        update->ReadSlot(k, record);
      } else {
        reading.ReadSlot(k, record);
      }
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
  for (std::size_t n = 0; n < records.size(); ++n) update->WriteSlot(targets[n], records[n]);
  update->Commit();
  out << "added " << counts << "\n";
  return kOk;
}

}  // namespace reelbox::tool
