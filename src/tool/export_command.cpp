#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.hpp"
#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/data_input.hpp"
#include "tool/formats/output_format.hpp"
#include "tool/output_file.hpp"
#include "tool/record_view.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

constexpr char kExportUsage[] =
    "usage: reelbox-data export [OPTIONS] FILE\n"
    "\n"
    "Writes every record of FILE that is not removed, in slot order, to standard output (or\n"
    "to OUTPUT), in UTF-8, with the trailing blanks of each field removed: as CSV (RFC 4180, a\n"
    "header row of the captions; the default), as a JSON array of objects keyed by caption,\n"
    "with the slot number and, beside the Value, its amount as a number, or in the format of\n"
    "another program: a Tellico video collection (zipped as a .tc file, or bare XML), a\n"
    "GCstar film collection, a SQLite database. Every byte of a field is written as its code\n"
    "page 437 glyph, a zero byte as \xE2\x90\x80, so that import (--verbatim) takes the records\n"
    "back byte for byte. FILE - is standard input.\n"
    "\n"
    "  --format F             the form of the output: csv (the default), json, tellico,\n"
    "                         tellico-xml, gcstar or sqlite; tellico and sqlite need -o\n"
    "  -o OUTPUT              writes to OUTPUT, put in its place only once it is whole\n"
    "                         (-o - is standard output)\n"
    "  --sort FIELD           records in the order of a field: stable, letters in any case,\n"
    "                         the Value by its amount, the Release Year by number\n"
    "  --where FIELD=TEXT     only records whose FIELD holds TEXT, letters in any case, as\n"
    "                         SEARCH finds them; FIELD any for any field; given more than\n"
    "                         once, all must hold\n"
    "  --fields LIST          only these fields, in this order: captions and commas, as\n"
    "                         Title,Value (CSV and JSON only)\n"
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
  for (const std::string_view name : kOutputFormats) {
    if (format == name) return {};
  }
  return "the format is csv, json, tellico, tellico-xml, gcstar or sqlite";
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
         {.name = "-o", .takes_value = true},
         kSortOption,
         kWhereOption,
         {.name = "--fields", .takes_value = true, .joined_value = true, .check = CheckFieldList},
         {.name = "--bom"},
         {.name = "--spreadsheet-safe"}},
};

/// What an export writes, as its command line asks.
struct ExportPlan {
  std::string format;
  TextOptions text;
  RecordView view;
  std::optional<std::string> output;  // -o OUTPUT; none: standard output
};

/// The plan of the command line; a usage refusal in `refusal` when it is refused.
ExportPlan PlanOf(const CommandLine& parsed, std::string& refusal) {
  ExportPlan plan;
  plan.format = parsed.Value("--format", "csv");
  plan.text.bom = parsed.Has("--bom");
  plan.text.spreadsheet_safe = parsed.Has("--spreadsheet-safe");
  if (const std::string wrong = CheckFormat(plan.format); !wrong.empty()) {
    refusal = wrong;
  } else if (plan.format != "csv" && (plan.text.bom || plan.text.spreadsheet_safe)) {
    refusal = std::string(plan.text.bom ? "--bom" : "--spreadsheet-safe") + " is for CSV, not " +
              (plan.format == "json" ? "JSON" : plan.format);
  } else if (!IsTextFormat(plan.format) && parsed.Has("--fields")) {
    refusal = "--fields is for CSV and JSON: " + plan.format + " holds every field";
  } else if (WritesBinary(plan.format) && !parsed.Has("-o")) {
    refusal = "--format " + plan.format +
              " writes no text: name the file with -o OUTPUT (or -o - "
              "for standard output)";
  }
  if (parsed.Has("--fields")) plan.text.fields = FieldList(parsed.Value("--fields", ""), refusal);
  if (parsed.Has("-o") && parsed.Value("-o", "-") != "-") plan.output = parsed.Value("-o", "");
  plan.view = ViewAskedFor(parsed);
  return plan;
}

/// Writes the records that the view shows, read slot by slot from `file`, with the writer
/// of the plan's format; false when the output failed on the way.
bool WriteRecords(DataFile& file, const ExportPlan& plan, std::ostream& sink) {
  const std::unique_ptr<RecordWriter> writer = FormatWriter(plan.format, sink, plan.text);
  plan.view.ForEach(file, [&](std::int64_t slot, const ItemRecord& record) {
    writer->Add(slot, record);
    return static_cast<bool>(sink);  // output that fails ends the export at once
  });
  if (!sink) return false;
  writer->Finish();
  return static_cast<bool>(sink);
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kExportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string& path = parsed.files.front();
  std::string refusal;
  const ExportPlan plan = PlanOf(parsed, refusal);
  if (!refusal.empty()) return UsageError(kExportSyntax, refusal, err);

  // The output file is refused before anything is read when it is FILE itself.
  std::optional<OutputFile> output;
  if (plan.output) {
    if (const std::string why = OutputFile::Refusal(*plan.output, path); !why.empty()) {
      err << "reelbox-data export: " << why << "\n";
      return kFailed;
    }
    output.emplace(*plan.output);
  }
  DataFile file;
  OpenToRead(file, path, err);
  try {
    if (!WriteRecords(file, plan, output ? output->Stream() : out)) {
      // Standard output lost is told by the caller; a file is told here.
      if (!output) return kOk;
      err << "reelbox-data export: " << FileShown(*plan.output) << " could not be written\n";
      return kFailed;
    }
  } catch (const FormatError& failure) {
    err << "reelbox-data export: " << Shown(failure.what()) << "\n";
    return kFailed;
  }
  if (output) output->Commit();
  return kOk;
}

}  // namespace reelbox::tool
