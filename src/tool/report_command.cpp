#include <array>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "files/paths.hpp"
#include "reports/catalogue.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"
#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"
#include "tool/catalogue_page.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/data_input.hpp"
#include "tool/record_view.hpp"
#include "tool/summary.hpp"

namespace reelbox::tool {
namespace {

constexpr char kReportUsage[] =
    "usage: reelbox-data report [OPTIONS] FILE\n"
    "\n"
    "Writes the catalogue of FILE as REELBOX prints it, page by page with form feeds but\n"
    "without the questions between pages, to standard output in UTF-8, for a file or any\n"
    "printer; or, with --format html, as one web page that needs nothing else: the records\n"
    "in a table with the amount of each Value and the totals, sorted by a click on a column\n"
    "head (again to reverse) or by the address's #sort=Caption (#sort=-Caption descending),\n"
    "and a style sheet for print. FILE - is standard input.\n"
    "\n"
    "  --format text|html  the printed catalogue (text, the default) or the web page\n"
    "  --date MM-DD-YYYY   the date printed in the header (today by default)\n"
    "  --sort FIELD        records in the order of a field: stable, letters in any case, the\n"
    "                      Value by its amount, the Release Year by number\n"
    "  --where FIELD=TEXT  only records whose FIELD holds TEXT, letters in any case, as SEARCH\n"
    "                      finds them; FIELD any for any field; given more than once, all\n"
    "                      must hold\n"
    "  --summary           instead of the records, their number and the total of their\n"
    "                      Values for each Format, each Rating and each Release Year, and\n"
    "                      the totals the catalogue ends with; on the web page, as tables\n"
    "                      with bar charts above the records\n"
    "  --summary-by FIELD  the summary for one field only\n"
    "  --                  ends the options\n"
    "\n"
    "A FIELD is a caption in any case: Title, Actors, Release Year (or release-year),\n"
    "Format, Rating, Value.\n";

constexpr char kDateForm[] = "the date is MM-DD-YYYY, as 12-23-2026";

std::string CheckDate(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return kDateForm;
  for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return kDateForm;
  }
  const int month = std::stoi(text.substr(0, 2));
  const int day = std::stoi(text.substr(3, 2));
  const int year = std::stoi(text.substr(6, 4));
  if (month < 1 || month > 12) return kDateForm;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > days) return "there is no date " + text + " (MM-DD-YYYY)";
  return {};
}

std::string CheckFormat(const std::string& format) {
  return format == "text" || format == "html" ? "" : "the format is text or html";
}

std::string CheckSummaryField(const std::string& name) {
  return FieldNamed(name) != 0 ? "" : NotACaption("--summary-by", name);
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return DateText(local);
}

const CommandSyntax kReportSyntax{
    .name = "report",
    .usage = kReportUsage,
    .options =
        {{.name = "--format", .takes_value = true, .joined_value = true, .check = CheckFormat},
         {.name = "--date", .takes_value = true, .joined_value = true, .check = CheckDate},
         kSortOption,
         kWhereOption,
         {.name = "--summary"},
         {.name = "--summary-by",
          .takes_value = true,
          .joined_value = true,
          .check = CheckSummaryField}},
};

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Columns of a summary line: the text from column 2, the number of records ending in column
// 58, the money form in columns 60 to 77.
constexpr std::size_t kTextWidth = 46;
constexpr std::size_t kCountWidth = 11;

std::string Figures(const Tally& tally) {
  return RightAligned(NumberText(tally.records), kCountWidth) + " " +
         (tally.overflow ? RightAligned("Overflow", 18)
                         : MoneyText(Currency{tally.ten_thousandths}));
}

void WriteGrouping(const Grouping& grouping, const CatalogueHeading& heading,
                   CatalogueOutput& out) {
  const std::string& caption = heading.FieldLabels[static_cast<std::size_t>(grouping.field)];
  out.WriteLine(" Summary by " + caption + ":");
  out.WriteLine();
  out.WriteLine(" " + caption + std::string(kTextWidth - caption.size(), ' ') +
                RightAligned("Records ", kCountWidth) + " " +
                RightAligned(heading.FieldLabels[kFieldCount], 18));
  for (const Group* group : grouping.InOrder()) {
    out.Write(" ");
    if (group->text.empty()) {
      out.Write("(blank)" + std::string(kTextWidth - 7, ' '));
    } else if (group->text.size() < kTextWidth) {
      out.WriteData(group->text);
      out.Write(std::string(kTextWidth - group->text.size(), ' '));
    } else {
      // Too long for its column: the figures go on the next line.
      out.WriteData(group->text);
      out.WriteLine();
      out.Write(std::string(kTextWidth + 1, ' '));
    }
    out.WriteLine(Figures(group->tally));
  }
}

// The catalogue as a web page: the records chosen, in the order asked for, and the summaries
// asked for.
void WritePage(DataFile& file, const RecordView& view, const CatalogueHeading& heading,
               const CommandLine& parsed, bool summary, std::ostream& out) {
  CataloguePage shown{
      .heading = heading, .records = {}, .sort_field = view.sort_field, .summaries = {}};
  if (summary) shown.summaries = SummaryGroupings(FieldNamed(parsed.Value("--summary-by", "")));
  // In slot order first, so that each group of a summary is named as the text summary
  // names it, by its first record in the file.
  RecordView in_slot_order = view;
  in_slot_order.sort_field = 0;
  in_slot_order.ForEach(file, [&](std::int64_t slot, const ItemRecord& record) {
    shown.records.push_back({slot, record});
    const double amount = AmountOf(TrimTrailing(record.Field(kFieldCount)));
    for (Grouping& grouping : shown.summaries) grouping.Add(record, amount);
    return true;
  });
  if (view.sort_field != 0) SortRecords(shown.records, view.sort_field);
  WriteCataloguePage(shown, out);
}

// The summaries as text: the catalogue's heading, each grouping, and the catalogue's totals.
void WriteSummaries(DataFile& file, const RecordView& view, const CatalogueHeading& heading,
                    const CommandLine& parsed, CatalogueStream& stream) {
  std::vector<Grouping> groupings = SummaryGroupings(FieldNamed(parsed.Value("--summary-by", "")));
  std::int64_t records = 0;
  float total = 0;
  view.ForEach(file, [&](std::int64_t, const ItemRecord& record) {
    const std::string_view value = TrimTrailing(record.Field(kFieldCount));
    for (Grouping& grouping : groupings) grouping.Add(record, AmountOf(value));
    ++records;
    total = AddToCatalogueTotal(total, value);
    return true;
  });
  stream.WriteLine(" ------------------- " + heading.DatabaseTitle +
                   " Data-Base -------------------");
  stream.WriteLine();
  stream.WriteLine(" Date printed:  " + heading.DateText);
  stream.WriteData(" Filename    :  " + heading.FileName);
  stream.WriteLine();
  for (std::size_t g = 0; g < groupings.size(); ++g) {
    stream.WriteLine();
    WriteGrouping(groupings[g], heading, stream);
  }
  WriteCatalogueTotals(heading, records, total, stream);
}

// The catalogue as PRINT Database prints it, of the records chosen, in slot order or in the
// order asked for.
void WritePrinted(DataFile& file, const RecordView& view, const CatalogueHeading& heading,
                  CatalogueStream& stream) {
  ItemRecord record;
  ItemRecord left_out;  // read as a removed slot: the catalogue passes it over
  left_out.bytes[0] = EmptyMarker;
  if (view.sort_field != 0) {
    const std::vector<std::int64_t> slots = view.SlotsInOrder(file);
    WriteCatalogue(
        heading, static_cast<std::int64_t>(slots.size()),
        [&](std::int64_t k) -> const ItemRecord& {
          file.ReadSlotAlone(slots[static_cast<std::size_t>(k - 1)], record);
          return record;
        },
        stream);
    return;
  }
  WriteCatalogue(
      heading, file.CountSlots(),
      [&](std::int64_t k) -> const ItemRecord& {
        file.ReadSlot(k, record);
        return view.filter.Shows(record) ? record : left_out;
      },
      stream);
}

}  // namespace

int ReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kReportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string date = parsed.Value("--date", "");
  const std::string& path = parsed.files.front();
  const bool summary = parsed.Has("--summary") || parsed.Has("--summary-by");
  const bool page = parsed.Value("--format", "text") == "html";
  if (summary && parsed.Has("--sort") && !page) {
    return UsageError(kReportSyntax, "--sort orders the records, which a summary leaves out", err);
  }
  const RecordView view = ViewAskedFor(parsed);

  DataFile file;
  OpenToRead(file, path, err);
  // The header names the file as the program's screen does: without its directory, its
  // UTF-8 characters as their glyphs and a stand-in for what cannot be shown.
  const std::string name = Utf8ToCp437Shown(path == "-" ? FileShown(path) : LastComponent(path));
  const ProgramState fresh;  // the title and the captions as the program prints them
  const CatalogueHeading heading{fresh.DatabaseTitle, date.empty() ? Today() : date, name,
                                 fresh.FieldLabels};

  if (page) {
    WritePage(file, view, heading, parsed, summary, out);
    return kOk;
  }
  CatalogueStream stream(out);
  if (summary) {
    WriteSummaries(file, view, heading, parsed, stream);
  } else {
    WritePrinted(file, view, heading, stream);
  }
  return kOk;
}

}  // namespace reelbox::tool
