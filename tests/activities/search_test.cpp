#include "activities/search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "support/search_run.hpp"

namespace reelbox {
namespace {

using testing::Browsed;
using testing::EverShown;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RemovedRecord;
using testing::Rows;
using testing::RunSearch;
using testing::Titled;

// --- The activity ---------------------------------------------------------------------------

TEST(Search, SearchMenuAndPrompt) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Then([&] {
    EXPECT_NE(p.Screen(8, 8).find("Search Menu"), std::string::npos);
    EXPECT_EQ(p.Screen(10, 15),
              Rows({"                     ║  1  - Title                        ║██",
                    "                     ║  2  - Actors                       ║██",
                    "                     ║  3  - Release Year                 ║██",
                    "                     ║  4  - Format                       ║██",
                    "                     ║  5  - Rating                       ║██",
                    "                     ║  6  - QUIT to Main                 ║██"}));
    EXPECT_EQ(p.Screen(25, 25), "Select a search category");
  });
  p.terminal().Press(keys::kEnter).Then([&] {
    EXPECT_EQ(p.Screen(18, 19),
              "Enter string to be searched for:\n[ENTER] alone to view ALL records");
    EXPECT_EQ(p.Visible()[CellIndex(18, 1)].attr, MakeAttr(14, 1));
    EXPECT_EQ(p.Visible()[CellIndex(18, 40)].attr, MakeAttr(7, 0));
    EXPECT_EQ(p.console().CursorRow(), 18);
    EXPECT_EQ(p.console().CursorColumn(), 35);
  });
  p.terminal().Type("\r").Then([&] {
    EXPECT_EQ(p.Screen(25, 25), "                         [F10] to print current record");
  });
  p.terminal().Type("q");
  RunSearch(p);
}

TEST(Search, WhichRecordsAreShown) {
  struct Case {
    const char* name;
    std::vector<ItemRecord> records;
    std::string keys;  // category and text; then Next on every record shown
    std::vector<int> shown;
  };
  const std::vector<ItemRecord> stars = {Titled("STAR WARS"), Titled("Lone Star"), Titled("Alien"),
                                         RemovedRecord(), Titled("Starman")};
  const Case cases[] = {
      {"star in the titles", stars, "\rstar\r", {1, 2, 5}},
      {"Enter alone shows all but the removed", stars, "\r\r", {1, 2, 3, 5}},
      {"a blank field is shown when all are viewed",
       {MakeRecord({"", "", "", "", "", ""}), Titled("Two")},
       "\r\r",
       {1, 2}},
      {"actors",
       {MakeRecord({"A", "Harrison Ford", "", "", "", ""}), Titled("B")},
       "2\rford\r",
       {1}},
      {"nothing matches", stars, "\rzzz\r", {}},
      {"a title of blanks and character 254 counts as removed",
       {MakeRecord({"  \xFE odd", "", "", "", "", ""}), Titled("B")},
       "\r\r",
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", c.records);
    p.terminal().Type(c.keys + std::string(c.shown.size(), 'n') + " ");
    RunSearch(p);
    EXPECT_EQ(Browsed(p), c.shown);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(Search, RecordScreen) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"  Alien", "Sigourney Weaver", "1979", "VHS", "R", "12.5"})});
  p.terminal().Type("\r\r").Then([&] {
    EXPECT_EQ(
        p.Screen(5, 18),
        Rows({
            "",
            "",
            "",
            "Record Number :  1           Total Value viewed records:             $12.50",
            "════════════════════════════════════════════════════════════════════════════════",
            "Title        :  Alien",
            "Actors       :  Sigourney Weaver",
            "Release Year :  1979",
            "Format       :  VHS",
            "Rating       :  R",
            "Value        :  12.5",
            "════════════════════════════════════════════════════════════════════════════════",
            "◄ [N]ext ►▄   ◄ [R]emove ►▄   ◄ [E]dit ►▄   ◄ [Q]uit ►▄",
            " ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀",
        }));
    const CellGrid& g = p.Visible();
    EXPECT_EQ(g[CellIndex(8, 1)].attr, MakeAttr(7, 0));
    EXPECT_EQ(g[CellIndex(8, 30)].attr, MakeAttr(14, 0));
    EXPECT_EQ(g[CellIndex(8, 75)].attr, MakeAttr(11, 0));  // the total in columns 58 to 75
    EXPECT_EQ(g[CellIndex(8, 58)].ch, ' ');
    EXPECT_EQ(g[CellIndex(8, 70)].ch, '$');
    EXPECT_EQ(g[CellIndex(9, 1)].attr, MakeAttr(13, 0));
    EXPECT_EQ(g[CellIndex(10, 1)].attr, MakeAttr(3, 0));
    EXPECT_EQ(g[CellIndex(10, 17)].attr, MakeAttr(15, 0));
    EXPECT_EQ(g[CellIndex(17, 3)].attr, MakeAttr(7, 1));
  });
  p.terminal().Type("q");
  RunSearch(p);
}

TEST(Search, RunningTotals) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("A", "12.5"), Titled("B", "12.5"),
                                        Titled("C", "1,200"), Titled("D", "$5")});
  std::vector<std::string> totals;
  p.terminal().Type("\r\r");
  for (int i = 0; i < 4; ++i) {
    p.terminal().Then([&] { totals.push_back(p.Screen(8, 8).substr(57)); }).Type("n");
  }
  p.terminal().Type(" ");
  RunSearch(p);
  EXPECT_EQ(totals, (std::vector<std::string>{"            $12.50", "            $25.00",
                                              "            $26.00", "            $26.00"}));
}

TEST(Search, FinalScreens) {
  struct Case {
    const char* name;
    std::vector<ItemRecord> records;
    std::string keys;
    std::string row_18;
    std::string row_20;
  };
  const Case cases[] = {
      {"an empty file", {}, "\r\r", "", "    = no more matches in VIDEO1.DAT database"},
      {"the last slot matched",
       {Titled("Alien"), Titled("Aliens")},
       "\rALIEN\rnn",
       "** No More Matches **",
       ""},
      {"the last slot did not match",
       {Titled("Alien"), Titled("Heat")},
       "\ralien\rn",
       "",
       "   alien = no more matches in VIDEO1.DAT database"},
      {"the last slot was removed",
       {Titled("Alien"), RemovedRecord()},
       "\r\rn",
       "",
       "    = no more matches in VIDEO1.DAT database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", c.records);
    bool seen = false;
    p.terminal().Type(c.keys).Then([&] {
      seen = true;
      EXPECT_EQ(p.Screen(18, 18), c.row_18);
      EXPECT_EQ(p.Screen(20, 20), c.row_20);
      EXPECT_EQ(p.Screen(17, 17), "");
      EXPECT_EQ(p.Screen(19, 19), "");
      EXPECT_EQ(p.Screen(25, 25), "Press Any Key to return to main menu...");
      EXPECT_EQ(p.Visible()[CellIndex(25, 1)].attr, MakeAttr(16, 7));
      if (!c.row_18.empty()) {
        EXPECT_EQ(p.Visible()[CellIndex(18, 1)].attr, MakeAttr(28, 0));
      }
      if (!c.row_20.empty()) {
        EXPECT_EQ(p.Visible()[CellIndex(20, 1)].attr, MakeAttr(12, 0));
        const bool typed = c.row_20[3] != ' ';
        EXPECT_EQ(p.Visible()[CellIndex(20, 4)].attr, typed ? MakeAttr(10, 0) : MakeAttr(12, 0));
      }
      ASSERT_FALSE(p.terminal().Tones().empty());
      EXPECT_EQ(p.terminal().Tones().back().hertz, 1500);
    });
    p.terminal().Type(" ");
    RunSearch(p);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(Search, QuitLeavesAtOnce) {
  for (const char* keys : {"6\r", "\r\rq", "\r\rQ"}) {
    SCOPED_TRACE(keys);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.terminal().Type(keys);
    RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_FALSE(EverShown(p, "Press Any Key to return to main menu..."));
  }
}

TEST(Search, NumericLimit) {
  struct Case {
    const char* name;
    std::vector<ItemRecord> records;
    std::string keys;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"two thousand million reached",
       {Titled("A", "1E9"), Titled("B", "1E9"), Titled("C", "1")},
       "\r\rnn",
       {1, 2}},
      {"a total of exactly 2,147,483,647 still shows its record",
       {Titled("A", "2147483647"), Titled("B")},
       "\r\rn",
       {1}},
      {"an amount too large for the totals is not shown",
       {Titled("A", "5"), Titled("B", "1E300"), Titled("C")},
       "\r\rn",
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", c.records);
    p.terminal().Type(c.keys).Then([&] {
      EXPECT_EQ(p.Message().text, "Numeric Limit Exceeded");
      EXPECT_EQ(p.Screen(16, 16).find("██"), std::string::npos);  // a box without a shadow
    });
    p.terminal().Press(keys::kEnter).Then([&] {
      EXPECT_EQ(p.Screen(18, 18), "");  // no "** No More Matches **"
      EXPECT_EQ(p.Screen(25, 25), "Press Any Key to return to main menu...");
    });
    p.terminal().Type(" ");
    RunSearch(p);
    EXPECT_EQ(Browsed(p), c.shown);
  }
}

TEST(Search, FileErrorsOfTheTrap) {
  struct Case {
    int error;
    const char* message;  // "" for none
  };
  const Case cases[] = {{error::kInputPastEnd, "Error! File Corrupted"},
                        {error::kBadFileName, "Error! Bad File mode "},
                        {error::kPermissionDenied, "Error! Permission denied"},
                        {error::kFileInUse, "File in use by another program"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ProgramHarness p;
    p.file.InjectFaults({.open = c.error});
    std::string shown;
    p.terminal().Type("\r\r");
    if (*c.message) {
      p.terminal().Then([&] { shown = p.Message().text; }).Press(keys::kEnter);
    }
    RunSearch(p);
    EXPECT_NE(shown.find(c.message), std::string::npos);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

}  // namespace
}  // namespace reelbox
