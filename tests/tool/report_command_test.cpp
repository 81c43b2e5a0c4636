// reelbox-data report: the printed catalogue without a printer, a form feed in a field, the
// file's name as the program shows it, and its usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "reports/print_database.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/tool_run.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::MakeRecord;
using testing::TempWorkDir;
using Result = testing::ToolResult;
using testing::Tool;

TEST(DataTool, ReportIsThePrintedCatalogue) {
  struct Case {
    const char* name;
    std::vector<ItemRecord> slots;
    std::string answers;  // [Y]es to the ready question, then to each "After page is done"
  };
  std::vector<ItemRecord> fifteen;
  for (int i = 1; i <= 15; ++i) {
    fifteen.push_back(MakeRecord(
        {"Title " + std::to_string(i), "Actor", "1999", "VHS", "PG", std::to_string(i)}));
  }
  std::vector<ItemRecord> eight_with_gap(fifteen.begin(), fifteen.begin() + 8);
  eight_with_gap[3] = testing::RemovedRecord();
  const Case cases[] = {
      {"an empty file", {}, "y"},
      {"a removed slot between records",
       {MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"}),
        testing::RemovedRecord(),
        MakeRecord({"Das Boot", "J\x81rgen Prochnow", "1981", "DVD", "R", "1,200"})},
       "y"},
      {"seven records around a removed slot", eight_with_gap, "yy"},
      {"fifteen records over three pages", fifteen, "yyy"},
      {"a total in exponent form",
       {MakeRecord({"A", "", "", "", "", "9999999"}), MakeRecord({"B", "", "", "", "", "2345678"})},
       "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProgramHarness p;  // its directory is the current one
    testing::WriteDataFile("VIDEO1.DAT", c.slots);
    p.terminal().Type(c.answers);
    p.EnterActivity("PRINT ");
    PrintDatabase(p.console(), p.state, p.file);
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    const Result r = Tool({"report", "--date", "12-23-2026", "VIDEO1.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, p.h.printer.Jobs()[0]);
    EXPECT_EQ(Tool({"report", "--date", "12-23-2026", (p.dir.path() / "VIDEO1.DAT").string()}).out,
              r.out);
  }
}

TEST(DataTool, ReportPrintsAFormFeedInAFieldAsItsGlyph) {
  TempWorkDir dir;
  std::vector<ItemRecord> records;
  for (int k = 1; k <= 8; ++k) records.push_back(MakeRecord({"Ti\ftle", "", "", "", "", "\f2"}));
  testing::WriteDataFile("F\f.DAT", records);
  const Result r = Tool({"report", "--date", "12-23-2026", "F\f.DAT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" Filename    :  F\u2640.DAT\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Title        : Ti\u2640tle\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Value        : \u26402\r\n"), std::string::npos) << r.out;
  // The page end after seven records and the final eject, nothing else.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), 2) << r.out;
  EXPECT_EQ(r.out.back(), '\f');
  EXPECT_NE(r.out.find(" " + std::string(78, '_') + "\r\n\f"), std::string::npos);
}

TEST(DataTool, ReportNamesTheFileAsTheProgramShowsIt) {
  struct Case {
    const char* name;
    std::string on_disk;  // the name's bytes in the directory
    std::string shown;    // in the report's UTF-8
  };
  const Case cases[] = {
      {"ASCII", "films.dat", "films.dat"},
      {"UTF-8 the code page has",
       "caf\xC3\xA9 \xC3\x9C"
       "ber.dat",
       "caf\xC3\xA9 \xC3\x9C"
       "ber.dat"},
      {"a character the code page lacks",
       "\xE2\x82\xAC"
       "5.dat",
       "?5.dat"},
      {"bytes that are not UTF-8", "caf\xE9.dat", "caf?.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::WriteDataFile(c.on_disk, {MakeRecord({"Heat", "", "", "", "", ""})});
    for (const std::string& path : {c.on_disk, (fs::current_path() / c.on_disk).string()}) {
      const Result text = Tool({"report", "--date", "12-23-2026", path});
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_NE(text.out.find(" Filename    :  " + c.shown + "\r\n"), std::string::npos)
          << text.out;
      const Result summary = Tool({"report", "--date", "12-23-2026", "--summary", path});
      EXPECT_NE(summary.out.find(" Filename    :  " + c.shown + "\r\n"), std::string::npos)
          << summary.out;
      const Result page = Tool({"report", "--format", "html", "--date", "12-23-2026", path});
      EXPECT_EQ(page.status, 0) << page.err;
      EXPECT_NE(page.out.find("<title>Video Collection: " + c.shown + "</title>"),
                std::string::npos);
      EXPECT_NE(page.out.find("<span class=\"file\">" + c.shown + "</span>"), std::string::npos);
    }
  }
}

TEST(DataTool, ReportUsage) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", {});
  EXPECT_EQ(Tool({"report", "--date", "2026-12-23", "F.DAT"}).status, 2);
  EXPECT_EQ(Tool({"report"}).status, 2);
  EXPECT_EQ(Tool({"report", "--help"}).status, 0);
  EXPECT_EQ(Tool({"report", "MISSING.DAT"}).status, 1);
  const Result today = Tool({"report", "F.DAT"});
  EXPECT_EQ(today.status, 0);
  EXPECT_NE(today.out.find(" Date printed:  "), std::string::npos);
}

}  // namespace
}  // namespace reelbox
