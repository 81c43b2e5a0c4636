// What export and report show of a file: sorted and filtered views, chosen columns, the
// forms for spreadsheets, the amount beside each Value, the summaries; and the verbatim
// round trip of records that the rules of adding would refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;
using testing::ViewsCollection;
using testing::WriteText;

/// The Titles that an export shows, in order.
std::vector<std::string> TitlesOf(const std::string& csv) {
  std::vector<std::string> titles;
  std::size_t start = csv.find("\r\n") + 2;  // after the header row
  while (start < csv.size()) {
    const std::size_t end = csv.find("\r\n", start);
    const std::string row = csv.substr(start, end - start);
    titles.push_back(row.substr(0, row.find(',')));
    start = end + 2;
  }
  return titles;
}

TEST(Views, SortAndWhere) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {{}, {"Star Wars", "heat", "Lone Star", "Alien", "Starman", "  Scarface"}},
      // Letters in any case; leading blanks left out; ties keep slot order.
      {{"--sort", "Title"}, {"Alien", "heat", "Lone Star", "  Scarface", "Star Wars", "Starman"}},
      {{"--sort", "format"}, {"Starman", "heat", "Lone Star", "  Scarface", "Star Wars", "Alien"}},
      // By the amount rule: 1,200 is 1, $5 and a blank are 0.
      {{"--sort=VALUE"}, {"Starman", "Lone Star", "  Scarface", "heat", "Alien", "Star Wars"}},
      // By number where it is one (984 before 1977), then the texts, the blank first.
      {{"--sort", "release-year"},
       {"Starman", "Star Wars", "Alien", "heat", "  Scarface", "Lone Star"}},
      {{"--where", "Title=star"}, {"Star Wars", "Lone Star", "Starman"}},
      {{"--where", "title=STAR", "--sort", "Title"}, {"Lone Star", "Star Wars", "Starman"}},
      // The trailing blanks of a field take part, as in SEARCH.
      {{"--where", "Title=wars "}, {"Star Wars"}},
      {{"--where", "Title=scar"}, {"  Scarface"}},
      {{"--where", "Title=  Scar"}, {}},  // the field's leading blanks are left out
      {{"--where", "any=pacino"}, {"heat", "  Scarface"}},
      {{"--where", "Actors=pacino", "--where", "Format=dvd"}, {"heat", "  Scarface"}},
      {{"--where", "Actors=pacino", "--where", "Rating=r"}, {"heat"}},
      {{"--where", "Value=.5"}, {"Alien"}},
      {{"--where", "any=1,2"}, {"heat"}},
      {{"--where", "Format="},
       {"Star Wars", "heat", "Lone Star", "Alien", "Starman", "  Scarface"}},
      {{"--where", "Title=nothing"}, {}},
  };
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", ViewsCollection());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("F.DAT");
    const ToolOutcome r = RunInProcess(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TitlesOf(r.out), c.titles);
  }
}

TEST(Views, ASortOfManyRecordsKeepsTheSlotOrderOfTies) {
  // Enough records that a sort cannot keep ties in order by chance.
  constexpr int kRecords = 300;
  const char* const formats[] = {"VHS", "dvd", "Blu-ray"};
  std::vector<ItemRecord> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(MakeRecord(
        {"Film " + std::to_string(i), "", "", formats[i % 3], "", std::to_string(3 - i % 4)}));
  }
  const struct {
    const char* field;
    std::vector<int> remainders;  // of i by the modulus, group after group
    int modulus;
  } cases[] = {
      {"Format", {{2}, {1}, {0}}, 3},      // BLU-RAY, DVD, VHS
      {"Value", {{3}, {2}, {1}, {0}}, 4},  // 0, 1, 2, 3
  };
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", records);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::vector<std::string> expected;
    for (const int remainder : c.remainders) {
      for (int i = 0; i < kRecords; ++i) {
        if (i % c.modulus == remainder) expected.push_back("Film " + std::to_string(i));
      }
    }
    const ToolOutcome r = RunInProcess({"export", "--sort", c.field, "F.DAT"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TitlesOf(r.out), expected);
  }
}

TEST(Views, ReportShowsTheCatalogueOfTheRecordsChosen) {
  // The report of a view is the catalogue of a file that holds just those records, in that
  // order.
  struct Case {
    std::vector<std::string> options;
    std::vector<int> slots;  // of ViewsCollection(), 0-based
  };
  const Case cases[] = {
      {{"--where", "Format=dvd"}, {1, 2, 6}},
      {{"--sort", "Value"}, {5, 2, 6, 1, 4, 0}},
      {{"--where", "Rating=r", "--sort", "Title"}, {4, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TempWorkDir dir;
    std::vector<ItemRecord> chosen;
    for (const int k : c.slots) chosen.push_back(ViewsCollection()[static_cast<std::size_t>(k)]);
    fs::create_directory("all");
    fs::create_directory("chosen");
    testing::WriteDataFile("all/F.DAT", ViewsCollection());
    testing::WriteDataFile("chosen/F.DAT", chosen);
    std::vector<std::string> args = {"report", "--date", "12-23-2026"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("all/F.DAT");
    const ToolOutcome r = RunInProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, RunInProcess({"report", "--date", "12-23-2026", "chosen/F.DAT"}).out);
  }
}

TEST(Views, ColumnsAndFormsForSpreadsheets) {
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  const std::vector<ItemRecord> records = {
      MakeRecord({"=HYPERLINK(\"x\")", "+1", "-", "@SUM", " =not first", "-3"}),
      MakeRecord({"Heat", "", "1995", "", "", "1E3"}),
  };
  const Case cases[] = {
      {{"--fields", "Value,title"}, "Value,Title\r\n-3,\"=HYPERLINK(\"\"x\"\")\"\r\n1E3,Heat\r\n"},
      {{"--fields=Release Year"}, "Release Year\r\n-\r\n1995\r\n"},
      {{"--spreadsheet-safe"},
       "Title,Actors,Release Year,Format,Rating,Value\r\n"
       "\"'=HYPERLINK(\"\"x\"\")\",'+1,'-,'@SUM, =not first,'-3\r\n"
       "Heat,,1995,,,1E3\r\n"},
      {{"--bom", "--fields", "Title"},
       "\xEF\xBB\xBFTitle\r\n\"=HYPERLINK(\"\"x\"\")\"\r\nHeat\r\n"},
      {{"--format", "json", "--fields", "Value,Title"},
       "[\n"
       "  {\"slot\": 1, \"Value\": \"-3\", \"amount\": -3, \"Title\": \"=HYPERLINK(\\\"x\\\")\"},\n"
       "  {\"slot\": 2, \"Value\": \"1E3\", \"amount\": 1000, \"Title\": \"Heat\"}\n"
       "]\n"},
      {{"--format", "json", "--fields", "Title", "--where", "Title=heat"},
       "[\n  {\"slot\": 2, \"Title\": \"Heat\"}\n]\n"},
  };
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", records);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("F.DAT");
    const ToolOutcome r = RunInProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Views, TheAmountBesideEachValue) {
  struct Case {
    std::string value;
    std::string amount;
  };
  const Case cases[] = {
      {"19.95", "19.95"}, {"1,200", "1"}, {"$5", "0"},     {"", "0"},         {"  12.5", "12.5"},
      {"-.5", "-0.5"},    {"&H1F", "31"}, {"1D3", "1000"}, {"1E999", "null"}, {"3 4", "34"},
  };
  TempWorkDir dir;
  std::vector<ItemRecord> records;
  for (const Case& c : cases) records.push_back(MakeRecord({"T", "", "", "", "", c.value}));
  testing::WriteDataFile("F.DAT", records);
  const ToolOutcome r = RunInProcess({"export", "--format", "json", "--fields", "Value", "F.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "[";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    expected += std::string(i == 0 ? "\n" : ",\n") + "  {\"slot\": " + std::to_string(i + 1) +
                ", \"Value\": \"" + cases[i].value + "\", \"amount\": " + cases[i].amount + "}";
  }
  EXPECT_EQ(r.out, expected + "\n]\n");
}

TEST(Views, TheSummaryOfASmallCollection) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", ViewsCollection());
  const std::string rule = " " + std::string(78, '_');
  const ToolOutcome r = RunInProcess({"report", "--summary", "--date", "12-23-2026", "F.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " ------------------- Video Collection Data-Base -------------------\r\n"
            "\r\n"
            " Date printed:  12-23-2026\r\n"
            " Filename    :  F.DAT\r\n"
            "\r\n"
            " Summary by Format:\r\n"
            "\r\n"
            " Format                                           Records               Value\r\n"
            " Blu-ray                                                1              -$3.00\r\n"
            " DVD                                                    3               $1.00\r\n"
            " VHS                                                    2              $32.45\r\n"
            "\r\n"
            " Summary by Rating:\r\n"
            "\r\n"
            " Rating                                           Records               Value\r\n"
            " PG                                                     2              $16.95\r\n"
            " R                                                      3              $13.50\r\n"
            " (blank)                                                1               $0.00\r\n"
            "\r\n"
            " Summary by Release Year:\r\n"
            "\r\n"
            " Release Year                                     Records               Value\r\n"
            " 984                                                    1              -$3.00\r\n"
            " 1977                                                   1              $19.95\r\n"
            " 1979                                                   1              $12.50\r\n"
            " 1995                                                   1               $1.00\r\n"
            " c. 1996                                                1               $0.00\r\n"
            " (blank)                                                1               $0.00\r\n"
            "\r\n" +
                rule +
                "\r\n"
                "  Total Records:  6          Total Value: 30.45 \r\n"
                "\f");
  // One field, and only the records chosen; the totals are those of the catalogue of them.
  const ToolOutcome one = RunInProcess({"report", "--summary-by", "rating", "--where", "Format=dvd",
                                        "--date", "12-23-2026", "F.DAT"});
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string catalogue =
      RunInProcess({"report", "--where", "Format=dvd", "--date", "12-23-2026", "F.DAT"}).out;
  const std::string totals = catalogue.substr(catalogue.rfind("\r\n\r\n" + rule));
  EXPECT_EQ(one.out,
            " ------------------- Video Collection Data-Base -------------------\r\n"
            "\r\n"
            " Date printed:  12-23-2026\r\n"
            " Filename    :  F.DAT\r\n"
            "\r\n"
            " Summary by Rating:\r\n"
            "\r\n"
            " Rating                                           Records               Value\r\n"
            " R                                                      2               $1.00\r\n"
            " (blank)                                                1               $0.00" +
                totals);
  EXPECT_NE(totals.find("  Total Records:  3 "), std::string::npos) << totals;
}

TEST(Views, ASummaryOfLongTextsAndHugeAmounts) {
  TempWorkDir dir;
  const std::string long_format(60, 'F');
  testing::WriteDataFile("F.DAT", {MakeRecord({"A", "", "", long_format, "", "1E300"}),
                                   MakeRecord({"B", "", "", long_format, "", "1"})});
  const ToolOutcome r =
      RunInProcess({"report", "--summary-by", "Format", "--date", "12-23-2026", "F.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" " + long_format + "\r\n" + std::string(47 + 9, ' ') + "2" +
                       std::string(12, ' ') + "Overflow\r\n"),
            std::string::npos)
      << r.out;
}

TEST(Views, UsageErrorsOfTheViews) {
  struct Case {
    std::vector<std::string> args;
    std::string told;  // after "reelbox-data COMMAND: "
  };
  const std::string captions = "(Title, Actors, Release Year, Format, Rating or Value)";
  const Case cases[] = {
      {{"export", "--sort", "Director", "F.DAT"},
       "--sort takes a caption " + captions + ", not 'Director'"},
      {{"export", "--where", "Title", "F.DAT"},
       "--where takes FIELD=TEXT, as Title=star, not 'Title'"},
      {{"export", "--where", "Director=Mann", "F.DAT"},
       "--where takes a caption " + captions + ", not 'Director'"},
      {{"export", "--where", "Title=\xE2\x82\xAC", "F.DAT"},
       "the text of --where Title=\xE2\x82\xAC holds a character that code page 437 lacks"},
      {{"export", "--fields", "Title,,Value", "F.DAT"},
       "--fields takes a caption " + captions + ", not ''"},
      {{"export", "--fields", "Title,title", "F.DAT"}, "--fields names Title twice"},
      {{"export", "--format", "json", "--bom", "F.DAT"}, "--bom is for CSV, not JSON"},
      {{"export", "--format=json", "--spreadsheet-safe", "F.DAT"},
       "--spreadsheet-safe is for CSV, not JSON"},
      // The view's options are the same in report.
      {{"report", "--sort", "Director", "F.DAT"},
       "--sort takes a caption " + captions + ", not 'Director'"},
      {{"report", "--where", "Title", "F.DAT"},
       "--where takes FIELD=TEXT, as Title=star, not 'Title'"},
      {{"report", "--summary-by", "Director", "F.DAT"},
       "--summary-by takes a caption " + captions + ", not 'Director'"},
      {{"report", "--summary", "--sort", "Title", "F.DAT"},
       "--sort orders the records, which a summary leaves out"},
  };
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", ViewsCollection());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ToolOutcome r = RunInProcess(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("reelbox-data " + c.args[0] + ": " + c.told + "\n", 0), 0u) << r.err;
  }
}

TEST(Verbatim, ExportedRecordsComeBackByteForByte) {
  // Records that the rules of adding refuse but a file may hold, and every byte there is.
  std::vector<ItemRecord> odd = {
      MakeRecord({"", "A blank Title", "", "", "", ""}),
      MakeRecord({"Say \"hi\"", "a \"quote\"", "", "", "", "\"5\""}),
      MakeRecord({"A long Value", "", "", "", "", "1234567890.25"}),
      MakeRecord({"  \xFE after blanks", "", "", "", "", ""}),
      MakeRecord({"Chapter \x15 2", "\x01\x02\x1b\x7f", "\x0d\x0a\x0c\x09", "", "", ""}),
      MakeRecord({"\xFF trailing no-break \xFF", "=1+1", "-5", "", "", ""}),
      testing::RemovedRecord(),  // not exported: not in the copy
      ItemRecord{},              // all zero bytes: in use
  };
  ItemRecord every_byte;
  for (std::size_t i = 0; i < kSlotSize; ++i)
    every_byte.bytes[i] = static_cast<std::uint8_t>(i % 256);
  every_byte.bytes[0] = 'E';
  odd.push_back(every_byte);
  ItemRecord zeros_within = MakeRecord({"Zero", "bytes", "", "", "", ""});
  zeros_within.bytes[5] = 0;
  zeros_within.bytes[359] = 0;
  odd.push_back(zeros_within);

  TempWorkDir dir;
  testing::WriteDataFile("ODD.DAT", odd);
  // A short last slot: its missing bytes read as zero bytes, and come back as such.
  {
    std::ofstream("ODD.DAT", std::ios::binary | std::ios::app)
        << RecordBytes(MakeRecord({"Short", "", "", "", "", ""})).substr(0, 250);
  }
  std::string in_use;
  for (const ItemRecord& record : odd) {
    if (record.bytes[0] != 254) in_use += RecordBytes(record);
  }
  in_use += RecordBytes(MakeRecord({"Short", "", "", "", "", ""})).substr(0, 250) +
            std::string(110, '\0');

  const ToolOutcome exported = RunInProcess({"export", "ODD.DAT"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  WriteText("odd.csv", exported.out);
  const ToolOutcome imported = RunInProcess({"import", "--verbatim", "odd.csv", "COPY.DAT"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "added 10 records to COPY.DAT (0 into removed slots, 10 after the last slot)\n");
  EXPECT_TRUE(FileBytes("COPY.DAT") == in_use) << "the copy differs";
  // And once more: the copy exports as the first file did.
  EXPECT_EQ(RunInProcess({"export", "COPY.DAT"}).out, exported.out);
  // Without --verbatim, each odd row is refused with the rule it breaks.
  const ToolOutcome strict = RunInProcess({"import", "odd.csv", "STRICT.DAT"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(
      strict.err,
      "odd.csv:2: Title is blank (--verbatim takes it as it is)\n"
      "odd.csv:3: Title holds a double quote (--verbatim takes it as it is)\n"
      "odd.csv:4: Value is longer than 7 characters (--truncate cuts it), or --verbatim takes "
      "it\n"
      "odd.csv:5: Title begins with \xE2\x96\xA0, the mark of a removed record (--verbatim "
      "takes it as it is)\n"
      "odd.csv:8: Title holds \xE2\x90\x80, a zero byte (--verbatim takes it as it is)\n"
      "odd.csv:9: Title holds a double quote (--verbatim takes it as it is)\n"
      "odd.csv:10: Title holds \xE2\x90\x80, a zero byte (--verbatim takes it as it is)\n"
      "odd.csv:11: Rating holds \xE2\x90\x80, a zero byte (--verbatim takes it as it is)\n"
      "reelbox-data import: nothing was written\n");
  EXPECT_FALSE(fs::exists("STRICT.DAT"));
  // Even verbatim, a Title that would read as a removed slot is refused: the record would be
  // lost.
  WriteText("removed.csv", "Title\n\xE2\x96\xA0 Empty\n");
  const ToolOutcome removed = RunInProcess({"import", "--verbatim", "removed.csv", "R.DAT"});
  EXPECT_EQ(removed.status, 1);
  EXPECT_EQ(removed.err,
            "removed.csv:2: Title begins with \xE2\x96\xA0, the mark of a removed record\n"
            "reelbox-data import: nothing was written\n");
}

}  // namespace
}  // namespace reelbox
