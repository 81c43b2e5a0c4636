#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "console/signals_held.hpp"
#include "store/data_file.hpp"
#include "store/data_file_update.hpp"
#include "text/text.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/csv_records.hpp"
#include "tool/data_input.hpp"
#include "tool/ending_signals.hpp"
#include "tool/formats/csv_columns.hpp"
#include "tool/formats/field_check.hpp"
#include "tool/import_duplicates.hpp"
#include "tool/import_input.hpp"
#include "tool/import_steps.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

constexpr char kImportUsage[] =
    "usage: reelbox-data import [OPTIONS] INPUT FILE\n"
    "\n"
    "Adds the records of INPUT (- for standard input) to the data file FILE (made when\n"
    "missing), filling removed slots among the first 32000 first, as adding in REELBOX does.\n"
    "INPUT is found by its content: a Tellico collection (a .tc file, or its bare XML), a\n"
    "GCstar film collection, a SQLite database that export wrote, or a CSV file: of the\n"
    "captions, an export of IMDb or Letterboxd, or any other whose columns --map names.\n"
    "\n"
    "In a CSV file of the captions the first row names the columns by caption (Title, Actors,\n"
    "Release Year, Format, Rating, Value) in any order and any case, or as the options take\n"
    "them (release-year); a missing column is left blank. The delimiter, a comma, a semicolon\n"
    "or a tab, is found from that row. Lines may end with CR LF, LF or CR; a UTF-8 byte order\n"
    "mark is passed over. Every field holds at most 60 characters, the Value at most 7, no\n"
    "control character (a glyph such as \xC2\xA7 or \xE2\x98\xBA is the character it stands for) "
    "and no\n"
    "character that code page 437 lacks, and, in a CSV file of the captions, no double quote;\n"
    "the Title must not be blank nor begin with the block \xE2\x96\xA0 that marks a removed "
    "record.\n"
    "A record that breaks a rule is reported with its place, and then nothing is written. A\n"
    "record whose Title and Release Year FILE holds already is named. What INPUT was found to\n"
    "be, and its fields that REELBOX has no place for, are said with the records added.\n"
    "\n"
    "FILE itself is changed, in place: through a symbolic link the file it points to, with\n"
    "its hard links, owner, group and mode; a file that may not be written is refused, and so\n"
    "is INPUT itself. Before the first write, what the import overwrites is kept in a\n"
    "journal beside FILE (FILE-journal), so that a failure part way (a full disk), a signal\n"
    "(\"interrupted; nothing was written\") and even a kill or a crash leave FILE as it was:\n"
    "the next program to open it puts the journal back.\n"
    "\n"
    "  --dry-run               only checks, and tells what would be added\n"
    "  --verbatim              takes every record that export writes, as it is: a blank\n"
    "                          Title, a double quote, a longer Value, \xE2\x90\x80 for a zero "
    "byte\n"
    "  --truncate              cuts a field that is too long to fit, instead of refusing it\n"
    "  --skip-duplicates       leaves out a record whose Title and Release Year FILE (or the\n"
    "                          import before it) holds already\n"
    "  --map FIELD=COLUMN      fills FIELD from the CSV column of that name (given once a\n"
    "                          field)\n"
    "  --set FIELD=TEXT        FIELD holds TEXT in every record\n"
    "  --delimiter D           the delimiter: , ; or tab (also comma, semicolon)\n"
    "  --quote none            double quotes are characters like any other, as in text\n"
    "                          separated by tabs without quoting (the default: --quote double)\n"
    "  --encoding E            the CSV file's encoding: utf-8 (the default), cp1252, latin1\n"
    "                          or cp437\n"
    "  --skip-unknown-columns  leaves out columns that are not captions, naming each once on\n"
    "                          standard error, instead of refusing the file\n"
    "  --force                 adds to a FILE whose length is not a whole number of slots\n"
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

std::string CheckQuote(const std::string& name) {
  return name == "none" || name == "double" ? "" : "--quote is none or double";
}

const CommandSyntax kImportSyntax{
    .name = "import",
    .usage = kImportUsage,
    .options =
        {{.name = "--dry-run"},
         {.name = "--verbatim"},
         {.name = "--truncate"},
         {.name = "--skip-duplicates"},
         {.name = "--skip-unknown-columns"},
         {.name = "--force"},
         {.name = "--map",
          .takes_value = true,
          .joined_value = true,
          .repeatable = true,
          .check = MapRefusal},
         {.name = "--set",
          .takes_value = true,
          .joined_value = true,
          .repeatable = true,
          .check = SetRefusal},
         {.name = "--delimiter",
          .takes_value = true,
          .joined_value = true,
          .check = CheckDelimiter},
         {.name = "--quote", .takes_value = true, .joined_value = true, .check = CheckQuote},
         {.name = "--encoding", .takes_value = true, .joined_value = true, .check = CheckEncoding}},
    .files = FileArguments::kCsvAndData,
};

constexpr char kNothingWritten[] = "reelbox-data import: nothing was written\n";

/// A signal came while the import wrote: the file is put back.
struct Interrupted {};

/// The reader of the file the records come from.
std::unique_ptr<RecordReader> OpenReader(const CommandLine& parsed) {
  CsvOptions options;
  if (parsed.Has("--delimiter"))
    options.delimiter = DelimiterNamed(parsed.Value("--delimiter", ","));
  if (parsed.Value("--quote", "double") == "none") options.quoting = CsvQuoting::kNone;
  options.encoding_name = parsed.Value("--encoding", "utf-8");
  options.encoding = TextEncodingNamed(options.encoding_name).value();
  return OpenImportInput(parsed.files[0], options);
}

/// Why the CSV file is not to be read into the data file: they are one file (through links,
/// or standard input redirected from the data file); empty when they are two.
std::string SameFileRefusal(const std::string& csv_path, const std::string& data_path) {
  struct stat csv {};
  struct stat data {};
  const bool given =
      csv_path == "-" ? ::fstat(STDIN_FILENO, &csv) == 0 : ::stat(csv_path.c_str(), &csv) == 0;
  if (!given || ::stat(data_path.c_str(), &data) != 0) return {};
  if (csv.st_dev != data.st_dev || csv.st_ino != data.st_ino) return {};
  return FileShown(csv_path) + " is " + FileShown(data_path) +
         " itself: the rows would be read from the file they go into";
}

/// Why an existing data file of `length` bytes is not added to: a length that is no whole
/// number of slots (it may be no data file at all, as a CSV file given by mistake), unless
/// `force`.
std::string LengthRefusal(std::uint64_t length, bool force, const std::string& name) {
  if (force || length % kSlotSize == 0) return {};
  return name + ": " + std::to_string(length) +
         " bytes, not a whole number of 360-byte slots, so it may be no data file (--force adds "
         "to it all the same)";
}

void TellJournal(JournalFound found, const std::string& name, std::ostream& err) {
  if (found == JournalFound::kPutBack) err << "reelbox-data: " << JournalPutBackNote(name) << "\n";
}

/// Step 5: writes the records that the second pass reads into their slots, the removed
/// slots' old bytes journaled first, and commits. Throws `Interrupted` when a signal held
/// came before the commit.
void WriteRecords(DataFileUpdate& update, RecordReader& reader, const ColumnMap& map,
                  const FieldRules& rules, const SlotChoice& choice, const Duplicates& duplicates,
                  const SignalsHeld& held) {
  constexpr std::size_t kBatch = 256;  // slots after the last one written in one go
  update.WillWrite(choice.reused);
  if (held.Pending() != 0) throw Interrupted{};
  std::vector<ItemRecord> batch;
  batch.reserve(kBatch);
  std::int64_t batch_first = 0;
  const auto write_batch = [&] {
    if (!batch.empty()) update.WriteSlots(batch_first, batch);
    batch.clear();
    if (held.Pending() != 0) throw Interrupted{};
  };
  const std::vector<bool>& left_out = duplicates.left_out;
  std::int64_t n = 0;
  std::size_t taken = 0;
  const PassResult pass = ReadMapAndCheck(
      reader, map, rules,
      [&](const ItemRecord& record, const std::string&) {
        if (taken >= left_out.size() || left_out[taken++]) return;
        const std::int64_t slot = choice.SlotOf(n++);
        if (n <= static_cast<std::int64_t>(choice.reused.size())) {
          update.WriteSlot(slot, record);
          if (held.Pending() != 0) throw Interrupted{};
          return;
        }
        if (batch.empty()) batch_first = slot;
        batch.push_back(record);
        if (batch.size() == kBatch) write_batch();
      },
      [](const std::string&) {});
  write_batch();
  if (pass.refused != 0 || pass.records != static_cast<std::int64_t>(left_out.size())) {
    throw PlatformError(error::kFileChanged, "the input changed while it was read");
  }
  update.Commit();
}

/// What an import will do, ready before anything is written.
struct ImportPlan {
  ColumnMap map;
  FieldRules rules;
  std::vector<std::uint64_t> taken_hashes;  // of each record, its `TitleYearHash`
  Duplicates duplicates;
  SlotChoice choice;
  std::int64_t count = 0;
  std::string data_name;
  std::string added;    // "3 records to F.DAT"
  std::string summary;  // with the slots: "3 records to F.DAT (1 into removed slots, ...)"
  std::string foreign;  // the fields left out: "Genre (2 records), ..."
};

/// The lines that end an import's report: the fields that no field of REELBOX took.
std::string ForeignLines(const ImportPlan& plan) {
  return plan.foreign.empty()
             ? std::string()
             : "left out, as REELBOX has no field for them: " + plan.foreign + "\n";
}

/// Adds the records checked to the data file; the exit status.
int AddRecords(DataFileUpdate& update, RecordReader& reader, const ImportPlan& plan,
               const SignalsHeld& held, std::ostream& out, std::ostream& err) {
  try {
    reader.Rewind();
    WriteRecords(update, reader, plan.map, plan.rules, plan.choice, plan.duplicates, held);
  } catch (const Interrupted&) {
    try {
      update.Rollback();
      err << "reelbox-data import: interrupted; nothing was written\n";
    } catch (const PlatformError& lost) {
      err << "reelbox-data import: interrupted\nreelbox-data: " << Shown(lost.what()) << "\n";
    }
    return kFailed;
  } catch (const std::exception& failure) {
    err << "reelbox-data: " << Shown(failure.what()) << "\n";
    try {
      update.Rollback();
      err << "reelbox-data import: " << plan.data_name << " is as it was; nothing was added\n";
    } catch (const PlatformError& lost) {
      err << "reelbox-data: " << Shown(lost.what()) << "\n";
    }
    return kFailed;
  }
  // Committed: what was done is told, even when the report cannot be written.
  out << "added " << plan.summary << "\n" << ForeignLines(plan);
  out.flush();
  if (!out) {
    err << "reelbox-data import: added " << plan.added << "; this report could not be written\n";
    return kOutputLostTold;
  }
  return kOk;
}

/// Steps 1 to 3: maps the columns of the input and checks every record, telling on `err`
/// what is refused and on `out` what the input was found to be; kOk, or the exit status.
int ReadMapCheck(const CommandLine& parsed, RecordReader& reader, ImportPlan& plan,
                 std::ostream& out, std::ostream& err) {
  if (!reader.ColumnsProblem().empty()) {
    err << reader.ColumnsProblem() << "\n" << kNothingWritten;
    return kFailed;
  }
  if (reader.Columns().empty()) {
    err << FileShown(parsed.files[0]) << ": the file is empty; it needs a header row of the "
        << "captions\n";
    return kFailed;
  }
  std::vector<std::string> refusals;
  const MapOptions options{.skip_unknown = parsed.Has("--skip-unknown-columns"),
                           .maps = parsed.Values("--map"),
                           .sets = parsed.Values("--set")};
  plan.map = MapColumns(reader, options, refusals, err);
  if (plan.map.field_of_column.empty()) {
    err << refusals.front() << "\n";
    return kFailed;
  }
  for (const std::string& refusal : refusals) err << refusal << "\n";
  plan.rules.quotes_refused = plan.map.by_captions && !reader.KeepsQuotes();
  const std::string kind = reader.Kind().empty() ? plan.map.kind : reader.Kind();
  if (!kind.empty()) out << FileShown(parsed.files[0]) << ": " << kind << "\n";
  const auto tell = [&](const std::string& line) { err << line << "\n"; };
  const PassResult checked = ReadMapAndCheck(
      reader, plan.map, plan.rules,
      [&](const ItemRecord& record, const std::string&) {
        plan.taken_hashes.push_back(TitleYearHash(record));
      },
      tell, tell);
  if (!refusals.empty() || checked.refused != 0) {
    err << kNothingWritten;
    return kFailed;
  }
  plan.foreign = checked.foreign.Listed();
  return kOk;
}

/// The data file of an import from step 4 on: written through an update, or for a dry run
/// only read (when it is there).
struct HeldFile {
  std::optional<DataFileUpdate> update;
  DataFile reading;

  /// Opens the file, telling a journal put back; false, told on `err`, when its length is
  /// refused.
  bool Open(const std::string& path, bool dry_run, bool force, const std::string& name,
            std::ostream& err) {
    struct stat named {};
    if (!dry_run) {
      update.emplace(path);
      TellJournal(update->TakeJournalFound(), name, err);
    } else if (::stat(path.c_str(), &named) == 0) {
      reading.OpenForReading(path);
      TellJournal(reading.TakeJournalFound(), name, err);
    }
    const std::uint64_t length = update             ? update->Length()
                                 : reading.IsOpen() ? reading.Length()
                                                    : 0;
    if (const std::string why = LengthRefusal(length, force, name); !why.empty()) {
      err << "reelbox-data import: " << why << "\n" << kNothingWritten;
      return false;
    }
    return true;
  }
  std::int64_t Slots() const {
    return update ? update->CountSlots() : reading.IsOpen() ? reading.CountSlots() : 0;
  }
  void Read(std::int64_t k, ItemRecord& record) {
    update ? update->ReadSlot(k, record) : reading.ReadSlot(k, record);
  }
  /// Reads slot `k` alone, out of slot order.
  void ReadAlone(std::int64_t k, ItemRecord& record) {
    update ? update->ReadSlotAlone(k, record) : reading.ReadSlotAlone(k, record);
  }
};

/// The records of the import whose Title and Release Year the data file (or a record before
/// them) holds already, each named on `err`.
Duplicates DuplicatesOf(RecordReader& reader, const ImportPlan& plan, HeldFile& file, bool skip,
                        std::ostream& err) {
  const HeldTitles held(
      file.Slots(), plan.data_name,
      [&](std::int64_t k, ItemRecord& record) { file.Read(k, record); },
      [&](std::int64_t k, ItemRecord& record) { file.ReadAlone(k, record); });
  return FindDuplicates(reader, plan.map, plan.rules, plan.taken_hashes, held, skip,
                        [&](const std::string& line) { err << line << "\n"; });
}

/// The slots of the records to add, and the summary that tells them; false, told on `err`,
/// when the file has no room for them all.
bool ChooseTheSlots(HeldFile& file, ImportPlan& plan, const std::string& input_name,
                    std::ostream& err) {
  const std::int64_t count = plan.count = plan.duplicates.kept;
  const SlotChoice& choice = plan.choice = ChooseSlots(
      file.Slots(), count, [&](std::int64_t k, ItemRecord& record) { file.Read(k, record); });
  if (choice.room < count) {
    err << plan.data_name << ": the file can take " << Counted(choice.room, "more record")
        << " (at most 32000 slots); " << input_name << " holds " << Counted(count, "record") << "\n"
        << kNothingWritten;
    return false;  // an update not committed leaves the file as it was
  }
  const auto reused =
      std::min<std::int64_t>(count, static_cast<std::int64_t>(choice.reused.size()));
  const std::int64_t skipped =
      static_cast<std::int64_t>(plan.duplicates.left_out.size()) - plan.duplicates.kept;
  plan.added = Counted(count, "record") + " to " + plan.data_name;
  plan.summary = plan.added + " (" + std::to_string(reused) + " into removed slots, " +
                 std::to_string(count - reused) + " after the last slot)" +
                 (skipped > 0 ? "; " + Counted(skipped, "duplicate") + " left out" : "");
  return true;
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kImportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string& data_path = parsed.files[1];
  if (data_path == "-") {
    return UsageError(kImportSyntax, "the data FILE is written, so it is no - (standard input)",
                      err);
  }
  const std::string data_name = FileShown(data_path);
  if (const std::string same = SameFileRefusal(parsed.files[0], data_path); !same.empty()) {
    err << "reelbox-data import: " << same << "\n" << kNothingWritten;
    return kFailed;
  }
  ImportPlan plan;
  plan.rules.verbatim = parsed.Has("--verbatim");
  plan.rules.truncate = parsed.Has("--truncate");
  plan.data_name = data_name;

  // Steps 1 to 3: read, map and check every record; nothing is kept but their number.
  std::unique_ptr<RecordReader> reader;
  try {
    reader = OpenReader(parsed);
    if (const int status = ReadMapCheck(parsed, *reader, plan, out, err); status != kOk) {
      return status;
    }
  } catch (const ReadFailure& failure) {
    err << "reelbox-data: " << failure.what() << "\n";
    return kFailed;
  }

  // Step 4: the duplicates and the slots, in the file held from here on (a dry run only
  // reads it). The signals that would end the program wait while it is written, so that it
  // is put back first.
  const bool dry_run = parsed.Has("--dry-run");
  const SignalsHeld held(EndingSignals());
  HeldFile file;
  if (!file.Open(data_path, dry_run, parsed.Has("--force"), data_name, err)) return kFailed;
  try {
    plan.duplicates = DuplicatesOf(*reader, plan, file, parsed.Has("--skip-duplicates"), err);
  } catch (const ReadFailure& failure) {
    err << "reelbox-data: " << failure.what() << "\n";
    return kFailed;
  }
  if (!ChooseTheSlots(file, plan, FileShown(parsed.files[0]), err)) return kFailed;
  if (dry_run) {
    out << "would add " << plan.summary << "\n" << ForeignLines(plan);
    return kOk;
  }
  // Step 5: write.
  return AddRecords(*file.update, *reader, plan, held, out, err);
}

}  // namespace reelbox::tool
