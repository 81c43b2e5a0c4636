#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "console/text.hpp"
#include "console/unique_fd.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/csv.hpp"
#include "tool/data_input.hpp"
#include "tool/held_signals.hpp"
#include "tool/shown_text.hpp"
#include "tool/text_encoding.hpp"

namespace reelbox::tool {
namespace {

constexpr std::size_t kLongestValue = 7;
// No data file takes the rows of a larger CSV file; a device that never ends is stopped here.
constexpr std::size_t kLargestCsv = std::size_t{256} << 20;
constexpr char kZeroByteMark[] = "\xE2\x90\x80";  // U+2400, as export writes a zero byte
constexpr char kVerbatimTakesIt[] = " (--verbatim takes it as it is)";

constexpr char kImportUsage[] =
    "usage: reelbox-data import [OPTIONS] CSV FILE\n"
    "\n"
    "Adds the rows of a CSV file (- for standard input) to the data file FILE (made when\n"
    "missing), filling removed slots among the first 32000 first, as adding in REELBOX does.\n"
    "The first row names the columns by caption (Title, Actors, Release Year, Format, Rating,\n"
    "Value) in any order and any case; a missing column is left blank. The delimiter, a\n"
    "comma, a semicolon or a tab, is found from that row. Lines may end with CR LF, LF or CR;\n"
    "a UTF-8 byte order mark is passed over. Every field holds at most 60 characters, the\n"
    "Value at most 7, no double quote, no control character (a glyph such as \xC2\xA7 or "
    "\xE2\x98\xBA is the\n"
    "character it stands for) and no character that code page 437 lacks; the Title must not\n"
    "be blank nor begin with the block \xE2\x96\xA0 that marks a removed record. A row that breaks "
    "a rule\n"
    "is reported with its line number, and then nothing is written.\n"
    "\n"
    "FILE itself is changed, in place: through a symbolic link the file it points to, with\n"
    "its hard links, owner, group and mode; a file that may not be written is refused. A\n"
    "failure part way (a full disk) puts back every byte, leaving FILE as it was.\n"
    "\n"
    "  --dry-run               only checks, and tells what would be added\n"
    "  --verbatim              takes every row that export writes, as it is: a blank Title,\n"
    "                          a double quote, a longer Value, \xE2\x90\x80 for a zero byte\n"
    "  --delimiter D           the delimiter: , ; or tab (also comma, semicolon)\n"
    "  --encoding E            the CSV file's encoding: utf-8 (the default), cp1252, latin1\n"
    "                          or cp437\n"
    "  --skip-unknown-columns  leaves out columns that are not captions, naming each once on\n"
    "                          standard error, instead of refusing the file\n"
    "  --                      ends the options\n";

std::optional<char> DelimiterNamed(const std::string& name) {
  const std::string upper = UpperAscii(name);
  if (name == "," || upper == "COMMA") return ',';
  if (name == ";" || upper == "SEMICOLON") return ';';
  if (name == "\t" || name == "\\t" || upper == "TAB") return '\t';
  return std::nullopt;
}

std::string CheckDelimiter(const std::string& name) {
  return DelimiterNamed(name) ? "" : "the delimiter is , ; or tab (or comma, semicolon)";
}

std::string CheckEncoding(const std::string& name) {
  return TextEncodingNamed(name) ? "" : "the encoding is utf-8, cp1252, latin1 or cp437";
}

const CommandSyntax kImportSyntax{
    .name = "import",
    .usage = kImportUsage,
    .options =
        {{.name = "--dry-run"},
         {.name = "--verbatim"},
         {.name = "--skip-unknown-columns"},
         {.name = "--delimiter",
          .takes_value = true,
          .joined_value = true,
          .check = CheckDelimiter},
         {.name = "--encoding", .takes_value = true, .joined_value = true, .check = CheckEncoding}},
    .files = FileArguments::kCsvAndData,
};

/// Reads the CSV file (standard input for "-") whole into `text`; the reason when it cannot.
std::string ReadCsv(const std::string& path, std::string& text) {
  UniqueFd fd(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                          : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd) return std::strerror(errno);
  IoResult read;
  do {
    std::string piece;
    piece.resize(std::min<std::size_t>(kLargestCsv + 1 - text.size(), std::size_t{1} << 20));
    read = ReadSome(fd.get(), piece);
    if (read.error != 0) return std::strerror(read.error);
    text.append(piece, 0, read.bytes);
    if (read.bytes == 0 && !read.ended) {
      // Standard input that does not block has nothing for now: wait for more, or its end.
      pollfd watch{fd.get(), POLLIN, 0};
      ::poll(&watch, 1, -1);
    }
    if (text.size() > kLargestCsv) return "more than 256 MiB, more than any data file takes";
  } while (!read.ended);
  return {};
}

/// The field (1 to 6) whose caption a header names, in any case and with blanks or tabs
/// around it; 0 for none.
int CaptionField(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  const std::size_t last = name.find_last_not_of(" \t");
  const std::string upper =
      first == std::string_view::npos ? "" : UpperAscii(name.substr(first, last - first + 1));
  for (int i = 1; i <= kFieldCount; ++i) {
    if (upper == UpperAscii(kFieldCaptions[static_cast<std::size_t>(i)])) return i;
  }
  return 0;
}

/// The delimiter of a CSV file: of comma, semicolon and tab, the one that splits the header
/// row into the most captions (then the most columns; a comma when none does better).
char FoundDelimiter(std::string_view text) {
  char found = ',';
  std::size_t most_captions = 0;
  std::size_t most_columns = 0;
  for (const char delimiter : {',', ';', '\t'}) {
    CsvReader reader(text, delimiter);
    std::vector<std::string> header;
    int line = 0;
    std::string error;
    reader.Next(header, line, error);
    const auto captions = static_cast<std::size_t>(std::count_if(
        header.begin(), header.end(), [](const std::string& n) { return CaptionField(n) != 0; }));
    if (captions > most_captions || (captions == most_captions && header.size() > most_columns)) {
      found = delimiter;
      most_captions = captions;
      most_columns = header.size();
    }
  }
  return found;
}

/// The line of the text (each CR LF, LF or CR ends one) that the byte at `offset` stands on.
int LineOf(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

/// The field in code page 437, or the rule of adding records that it breaks (with
/// `verbatim`, only what no slot can hold or what export never writes).
std::string FieldProblem(int index, const std::string& utf8, bool verbatim, std::string& cp437) {
  const std::string caption(kFieldCaptions[static_cast<std::size_t>(index)]);
  cp437.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return caption + " is not UTF-8";
    const auto shown = [&] { return Shown(std::string_view(utf8).substr(start, pos - start)); };
    // A control character in the file is refused; a glyph ("§", "☺") is the character it
    // draws, as when it is typed in REELBOX.
    if (*character < 0x20 || *character == 0x7F) {
      return caption + " holds a control character (" + shown() + ")";
    }
    if (*character == 0x2400) {
      if (!verbatim)
        return caption + " holds " + kZeroByteMark + ", a zero byte" + kVerbatimTakesIt;
      cp437 += '\0';
      continue;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*character);
    if (!byte) return caption + " holds a character that code page 437 lacks: " + shown();
    cp437 += static_cast<char>(*byte);
  }
  if (cp437.size() > kFieldWidth) return caption + " is longer than 60 characters";
  if (index == 1 && !cp437.empty() && static_cast<std::uint8_t>(cp437[0]) == EmptyMarker) {
    return caption + " begins with \xE2\x96\xA0, the mark of a removed record";
  }
  if (verbatim) return {};
  if (cp437.find('"') != std::string::npos)
    return caption + " holds a double quote" + kVerbatimTakesIt;
  if (index == kFieldCount && TrimTrailing(cp437).size() > kLongestValue) {
    return caption + " is longer than 7 characters" + kVerbatimTakesIt;
  }
  if (index == 1 && TrimTrailing(cp437).empty()) return caption + " is blank" + kVerbatimTakesIt;
  if (index == 1 && TitleLooksRemoved(cp437)) {
    return caption + " begins with \xE2\x96\xA0, the mark of a removed record" + kVerbatimTakesIt;
  }
  return {};
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kImportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const bool dry_run = parsed.Has("--dry-run");
  const bool verbatim = parsed.Has("--verbatim");
  const bool skip_unknown = parsed.Has("--skip-unknown-columns");
  const std::string& csv_path = parsed.files[0];
  const std::string& data_path = parsed.files[1];
  if (data_path == "-") {
    return UsageError(kImportSyntax, "the data FILE is written, so it is no - (standard input)",
                      err);
  }
  const std::string csv_name = FileShown(csv_path);
  const std::string data_name = FileShown(data_path);

  std::string raw;
  if (const std::string why = ReadCsv(csv_path, raw); !why.empty()) {
    err << "reelbox-data: cannot read " << csv_name << ": " << why << "\n";
    return kFailed;
  }
  const TextEncoding encoding = TextEncodingNamed(parsed.Value("--encoding", "utf-8")).value();
  std::size_t bad = 0;
  const std::optional<std::string> decoded = TextInUtf8(raw, encoding, bad);
  if (!decoded) {
    const std::string byte = Shown(raw.substr(bad, 1));
    err << csv_name << ":" << LineOf(raw, bad) << ": ";
    if (encoding != TextEncoding::kUtf8) {
      err << "the byte " << byte << " is no character of " << parsed.Value("--encoding", "")
          << "\n";
    } else if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
      err << "not UTF-8 but UTF-16 (it begins with the byte order mark of UTF-16); save it as "
             "UTF-8\n";
    } else {
      err << "not UTF-8 (the byte " << byte << "); name the file's encoding with --encoding "
          << "cp1252, latin1 or cp437\n";
    }
    err << "reelbox-data import: nothing was written\n";
    return kFailed;
  }
  const std::string& text = *decoded;
  const char delimiter = parsed.Has("--delimiter")
                             ? DelimiterNamed(parsed.Value("--delimiter", ",")).value()
                             : FoundDelimiter(text);

  CsvReader reader(text, delimiter);
  std::vector<std::string> fields;
  int line = 0;
  std::string problem;
  std::vector<std::string> errors;
  std::vector<int> column_field;  // for each column, the field it fills (0: none)
  if (!reader.Next(fields, line, problem)) {
    err << csv_name << ": the file is empty; it needs a header row of the captions\n";
    return kFailed;
  }
  std::set<std::string> skipped;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const int found = CaptionField(fields[c]);
    if (found != 0 &&
        std::find(column_field.begin(), column_field.end(), found) != column_field.end()) {
      errors.push_back(csv_name + ":1: the column " +
                       std::string(kFieldCaptions[static_cast<std::size_t>(found)]) +
                       " comes twice");
    }
    column_field.push_back(found);
  }
  if (std::all_of(column_field.begin(), column_field.end(), [](int f) { return f == 0; })) {
    err << csv_name
        << ":1: missing header row: the first row names the columns (Title, Actors, "
           "Release Year, Format, Rating, Value)\n";
    return kFailed;
  }
  for (std::size_t c = 0; c < fields.size(); ++c) {
    if (column_field[c] != 0) continue;
    const std::string column = fields[c].empty()
                                   ? "column " + std::to_string(c + 1) + ", which has no caption"
                                   : "unknown column '" + Shown(fields[c]) + "'";
    if (!skip_unknown) {
      errors.push_back(csv_name + ":1: " + column + " (--skip-unknown-columns leaves it out)");
    } else if (skipped.insert(fields[c]).second) {
      err << csv_name << ":1: skipping " << column << "\n";
    }
  }

  std::vector<ItemRecord> records;
  while (reader.Next(fields, line, problem)) {
    const std::string where = csv_name + ":" + std::to_string(line) + ": ";
    if (!problem.empty()) {
      errors.push_back(where + problem);
      break;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // an empty line
    if (fields.size() != column_field.size()) {
      errors.push_back(where + Counted(static_cast<std::int64_t>(fields.size()), "field") +
                       " where the header row has " + std::to_string(column_field.size()));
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
      const std::string why = FieldProblem(i, values[static_cast<std::size_t>(i)], verbatim, cp437);
      if (!why.empty()) {
        errors.push_back(where + why);
        good = false;
        break;
      }
      record.SetField(i, cp437);
    }
    if (good) records.push_back(record);
  }
  if (!errors.empty()) {
    for (const std::string& e : errors) err << e << "\n";
    err << "reelbox-data import: nothing was written\n";
    return kFailed;
  }

  // Where the records go: removed slots among the first 32000 first, then after the last
  // slot. From here on the file is locked, and the signals that would end the program part
  // way wait until the file is changed or put back.
  const TerminationHeld held;
  std::optional<DataFileUpdate> update;
  DataFile reading;
  struct stat named {};
  if (!dry_run) {
    update.emplace(data_path);
  } else if (::stat(data_path.c_str(), &named) == 0) {
    reading.OpenForReading(data_path);
  }
  std::vector<std::int64_t> targets;
  const std::int64_t slots =
      update ? update->CountSlots() : (reading.IsOpen() ? reading.CountSlots() : 0);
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
  const std::size_t reused = targets.size();
  for (std::int64_t k = slots + 1; targets.size() < records.size() && k <= kMaxSlots; ++k) {
    targets.push_back(k);
  }
  if (targets.size() < records.size()) {
    err << data_name << ": the file can take "
        << Counted(static_cast<std::int64_t>(targets.size()), "more record")
        << " (at most 32000 slots); the CSV file holds " << records.size() << "\n"
        << "reelbox-data import: nothing was written\n";
    return kFailed;  // an update not committed leaves the file as it was
  }

  const std::string counts = Counted(static_cast<std::int64_t>(records.size()), "record") + " to " +
                             data_name + " (" + std::to_string(reused) + " into removed slots, " +
                             std::to_string(records.size() - reused) + " after the last slot)";
  if (dry_run) {
    out << "would add " << counts << "\n";
    return kOk;
  }
  try {
    for (std::size_t n = 0; n < records.size(); ++n) update->WriteSlot(targets[n], records[n]);
    update->Commit();
  } catch (const PlatformError& failure) {
    err << "reelbox-data: " << Shown(failure.what()) << "\n";
    try {
      update->Rollback();
      err << "reelbox-data import: " << data_name << " is as it was; nothing was added\n";
    } catch (const PlatformError& lost) {
      err << "reelbox-data: " << Shown(lost.what()) << "\n";
    }
    return kFailed;
  }
  out << "added " << counts << "\n";
  return kOk;
}

}  // namespace reelbox::tool
