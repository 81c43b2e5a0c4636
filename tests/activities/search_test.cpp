#include "activities/search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>

#include "activities/add_records.hpp"
#include "activities/search_match.hpp"
#include "console/amount.hpp"
#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/printer_stall.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::Fields;
using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::RemovedRecord;
using testing::Rows;
using testing::ScreenText;
using testing::SlotBytes;

ItemRecord Titled(const std::string& title, const std::string& value = "1") {
  return MakeRecord({title, "Actor", "1999", "VHS", "PG", value});
}

void RunSearch(ProgramHarness& p) {
  p.terminal().KeepHistory(true);
  p.EnterActivity("SEARCH");
  SearchActivity(p.console(), p.state, p.file);
}

/// The record numbers the browser showed, in order (as row 8 of the screens shown told).
std::vector<int> Browsed(ProgramHarness& p) {
  std::vector<int> shown;
  for (const CellGrid& g : p.terminal().History()) {
    const std::string number_row = ScreenText(g, 8, 8);
    if (number_row.rfind("Record Number : ", 0) != 0) continue;
    const int current = std::stoi(number_row.substr(16));
    if (shown.empty() || shown.back() != current) shown.push_back(current);
  }
  return shown;
}

bool EverShown(ProgramHarness& p, const std::string& text) {
  for (const CellGrid& g : p.terminal().History()) {
    if (ScreenText(g).find(text) != std::string::npos) return true;
  }
  return false;
}

// --- The match rule and the totals --------------------------------------------------------

TEST(SearchMatch, Cases) {
  struct Case {
    std::string field;  // the stored 60-character field
    int category;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"STAR WARS", 1, "star", true},
      {"Lone Star", 1, "star", true},
      {"Starman", 1, "STAR", true},
      {"Alien", 1, "star", false},
      {"Star Wars", 1, "wars ", true},  // the stored field is padded with blanks
      {"   Star Wars", 1, "  star", false},  // leading blanks of the field do not count
      {"Star Wars", 1, "", true},
      {"", 1, "", true},                // a blank field, all records shown
      {"", 1, "x", false},
      {"Star Wars", 0, "", false},      // a click beside the search menu's items
      {"Star Wars", 6, "", false},      // the Value is never searched
      {"caf\x82", 1, "CAF\x82", true},  // letters outside a to z compare as they are
      {"caf\x82", 1, "CAF\x90", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " / " + c.text);
    ItemRecord record;
    record.SetField(c.category >= 1 && c.category <= 6 ? c.category : 1, c.field);
    const FieldTexts fields = SearchFieldTexts(record);
    EXPECT_EQ(MatchesSearch(fields, c.category, c.text), c.matches);
    // The scan tests the stored record itself; it must agree with the field texts.
    EXPECT_EQ(SearchMatcher(c.category, c.text).Matches(record), c.matches);
  }
}

TEST(SearchMatch, TextsLongerThanAStoredField) {
  struct Case {
    const char* name;
    std::string field;  // a field text as the browser may leave it after an edit
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"found at the end of a long text", std::string(100, 'a') + "Star", "STAR", true},
      {"not in a long text", std::string(100, 'a'), "star", false},
      {"a text longer than the field", "Star", "Star Wars", false},
      {"a text of 255 characters", std::string(255, 'x'), std::string(255, 'X'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldTexts fields;
    fields[1] = c.field;
    EXPECT_EQ(MatchesSearch(fields, 1, c.text), c.matches);
  }
}

TEST(SearchMatch, MarkedRemoved) {
  struct Case {
    const char* name;
    std::string title;
    bool removed;
  };
  const Case cases[] = {
      {"the marker first", "\xFE Empty", true},
      {"the marker after blanks", "   \xFE", true},
      {"a title", "Star Wars", false},
      {"the marker later in the title", "A \xFE", false},
      {"a blank title", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarkedRemoved(MakeRecord({c.title, "", "", "", "", ""})), c.removed);
  }
}

TEST(SearchMatch, FieldTextsLoseLeadingBlanksOnly) {
  const FieldTexts fields = SearchFieldTexts(MakeRecord({"  Star Wars", "", "x", "", "", "  19.95"}));
  EXPECT_EQ(fields[1], "Star Wars" + std::string(49, ' '));
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[6], "19.95" + std::string(53, ' '));
}

TEST(SearchTotals, Cases) {
  struct Case {
    std::vector<std::string> values;
    std::int64_t ten_thousandths;
    std::int32_t whole;
  };
  const Case cases[] = {
      {{"12.5"}, 125000, 12},          // 12.5 goes to the even 12
      {{"12.5", "12.5"}, 250000, 24},  // 24.5 goes to 24
      {{"1,200"}, 10000, 1},
      {{"$5"}, 0, 0},
      {{"19.95", "0.05"}, 200000, 20},
      {{"0.00005"}, 0, 0},             // half a ten-thousandth goes to the even 0
      {{"-3.5"}, -35000, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    ViewedTotals totals;
    for (const std::string& v : c.values) EXPECT_TRUE(totals.Add(AmountOf(v)));
    EXPECT_EQ(totals.ViewedTotal.ten_thousandths, c.ten_thousandths);
    EXPECT_EQ(totals.ViewedWholeTotal, c.whole);
  }
}

TEST(SearchTotals, AmountsThatDoNotFitAreRefused) {
  for (const char* value : {"1E300", "9E15", "3E9", "1E999"}) {
    SCOPED_TRACE(value);
    ViewedTotals totals;
    totals.Add(5);
    EXPECT_FALSE(totals.Add(AmountOf(value)));
    EXPECT_EQ(totals.ViewedWholeTotal, 5);  // unchanged
  }
}

// --- The activity ---------------------------------------------------------------------------

TEST(Search, SearchMenuAndPrompt) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Then([&] {
    EXPECT_NE(p.Screen(8, 8).find("Search Menu"), std::string::npos);
    EXPECT_EQ(p.Screen(10, 15), Rows({"                     ║  1  - Title                        ║██",
                                      "                     ║  2  - Actors                       ║██",
                                      "                     ║  3  - Release Year                 ║██",
                                      "                     ║  4  - Format                       ║██",
                                      "                     ║  5  - Rating                       ║██",
                                      "                     ║  6  - QUIT to Main                 ║██"}));
    EXPECT_EQ(p.Screen(25, 25), "Select a search category");
  });
  p.terminal().Press(keys::kEnter).Then([&] {
    EXPECT_EQ(p.Screen(18, 19), "Enter string to be searched for:\n[ENTER] alone to view ALL records");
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
       {MakeRecord({"", "", "", "", "", ""}), Titled("Two")}, "\r\r", {1, 2}},
      {"actors", {MakeRecord({"A", "Harrison Ford", "", "", "", ""}), Titled("B")}, "2\rford\r", {1}},
      {"nothing matches", stars, "\rzzz\r", {}},
      {"a title of blanks and character 254 counts as removed",
       {MakeRecord({"  \xFE odd", "", "", "", "", ""}), Titled("B")}, "\r\r", {2}},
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
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"  Alien", "Sigourney Weaver", "1979", "VHS", "R", "12.5"})});
  p.terminal().Type("\r\r").Then([&] {
    EXPECT_EQ(p.Screen(5, 18), Rows({
        "", "", "",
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
  testing::WriteDataFile("VIDEO1.DAT", {Titled("A", "12.5"), Titled("B", "12.5"), Titled("C", "1,200"),
                                        Titled("D", "$5")});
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
      {"the last slot matched", {Titled("Alien"), Titled("Aliens")}, "\rALIEN\rnn", "** No More Matches **", ""},
      {"the last slot did not match", {Titled("Alien"), Titled("Heat")}, "\ralien\rn", "",
       "   alien = no more matches in VIDEO1.DAT database"},
      {"the last slot was removed", {Titled("Alien"), RemovedRecord()}, "\r\rn", "",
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
      {"two thousand million reached", {Titled("A", "1E9"), Titled("B", "1E9"), Titled("C", "1")}, "\r\rnn",
       {1, 2}},
      {"an amount too large for the totals is not shown", {Titled("A", "5"), Titled("B", "1E300"), Titled("C")},
       "\r\rn", {1}},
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

// --- The record browser ---------------------------------------------------------------------

TEST(Browser, CommandsByKeyAndByClick) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> command;
    char effect;  // N next record, Q activity left, E editor, R question
  };
  auto key = [](char c) { return [c](HeadlessTerminal& t) { t.Type(std::string(1, c)); }; };
  auto click = [](int column) { return [column](HeadlessTerminal& t) { t.Click(17, column); }; };
  const Case cases[] = {
      {"n", key('n'), 'N'},        {"N", key('N'), 'N'},          {"q", key('q'), 'Q'},
      {"Q", key('Q'), 'Q'},        {"e", key('e'), 'E'},          {"E", key('E'), 'E'},
      {"r", key('r'), 'R'},        {"R", key('R'), 'R'},
      {"click [N]ext column 1", click(1), 'N'},     {"click [N]ext column 10", click(10), 'N'},
      {"click [R]emove column 15", click(15), 'R'}, {"click [R]emove column 26", click(26), 'R'},
      {"click [E]dit column 31", click(31), 'E'},   {"click [E]dit column 40", click(40), 'E'},
      {"click [Q]uit column 45", click(45), 'Q'},   {"click [Q]uit column 54", click(54), 'Q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.terminal().Type("\r\r").Settle();
    c.command(p.terminal());
    bool checked = c.effect == 'Q';
    if (c.effect != 'Q') p.terminal().Then([&] {
      checked = true;
      switch (c.effect) {
        case 'N': EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  2 "); break;
        case 'E': EXPECT_NE(p.Screen(17, 17).find("Enter new data"), std::string::npos); break;
        case 'R': EXPECT_EQ(p.Message().text, "Remove Entry?"); break;
        default: break;
      }
    });
    if (c.effect == 'N') p.terminal().Type("q");
    if (c.effect == 'E') p.terminal().Press(keys::kEsc);
    if (c.effect == 'R') p.terminal().Type("nq");
    if (c.effect == 'E') p.terminal().Type("q");
    RunSearch(p);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(Browser, ClicksBesideTheButtonsAndOtherKeysDoNothing) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.terminal().Type("\r\r").Settle().Click(17, 11).Click(17, 27).Click(16, 5).Type("\rx");
  p.terminal().Press(keys::kEsc).Press(keys::kUp).Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");
  });
  p.terminal().Type("q");
  RunSearch(p);
}

TEST(Browser, ClickedButtonIsPushedInUntilReleased) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.terminal().Type("\r\r").Settle().MousePress(17, 1).Then([&] {
    EXPECT_EQ(p.Visible()[CellIndex(17, 2)].ch, 17);  // moved one column right
    EXPECT_EQ(p.Visible()[CellIndex(17, 4)].attr, MakeAttr(15, 1));
  });
  p.terminal().MouseRelease(17, 1).Type("q");
  RunSearch(p);
  EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2}));
}

TEST(Browser, RemoveWritesTheRemovedSlotAndItStaysHiddenAndIsReused) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat"), Titled("Ran")});
  p.terminal().Type("\r\rnry").Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  3 ");
  });
  p.terminal().Type("n ");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2), "\xFE Empty" + std::string(353, ' '));
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 3), RecordBytes(Titled("Ran")));

  // A later search never shows it ...
  ProgramHarness again;
  std::filesystem::copy_file(p.dir.path() / "VIDEO1.DAT", "VIDEO1.DAT");
  again.terminal().Type("\r\rnn ");
  RunSearch(again);
  EXPECT_EQ(Browsed(again), (std::vector<int>{1, 3}));
  // ... and adding fills it first.
  again.terminal().Type("Brazil\r\r\r\r\r\r\ry");
  again.EnterActivity("ADD   ");
  AddRecords(again.console(), again.state, again.file);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2), RecordBytes(MakeRecord({"Brazil", "", "", "", "", ""})));
}

TEST(Browser, DeclinedRemoveGoesStraightToTheNextSlot) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.terminal().Type("\r\rrn").Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  2 ");
    EXPECT_EQ(p.Screen(19, 19), "");
  });
  p.terminal().Type("q");
  RunSearch(p);
  EXPECT_EQ(FileBytes("VIDEO1.DAT"), RecordBytes(Titled("Alien")) + RecordBytes(Titled("Heat")));
}

TEST(Browser, RemovingTheLastRecordEndsWithNoMoreMatches) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.terminal().Type("\r\rnry").Then([&] {
    EXPECT_EQ(p.Screen(18, 18), "** No More Matches **");
    EXPECT_EQ(p.Screen(20, 20), "");
  });
  p.terminal().Type(" ");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2), "\xFE Empty" + std::string(353, ' '));
}

TEST(Browser, SavedEditRewritesTheSlotAndStartsAgainFromSlot1) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"  Alien", "  Sigourney", "1979", " VHS", "R", "10"}),
                                        MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "5"})});
  std::vector<std::string> totals;
  // Record 2: only the Actors retyped, then saved; the scan starts again at record 1.
  p.terminal().Type("\r\rne\rRobert De Niro\r\r\r\r\ry");
  p.terminal().Then([&] { totals.push_back(p.Screen(8, 8).substr(57)); }).Type("n");
  p.terminal().Then([&] { totals.push_back(p.Screen(8, 8).substr(57)); }).Type("n ");
  RunSearch(p);
  EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2, 1, 2}));
  // The totals began again with the rescan.
  EXPECT_EQ(totals, (std::vector<std::string>{"            $10.00", "            $15.00"}));
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2),
            RecordBytes(MakeRecord({"Heat", "Robert De Niro", "1995", "DVD", "R", "5"})));
  // Record 1 was never saved: its leading blanks stay.
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1),
            RecordBytes(MakeRecord({"  Alien", "  Sigourney", "1979", " VHS", "R", "10"})));
}

TEST(Browser, EditConfirmedUnchangedRewritesTheRecordLeftTrimmed) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"  Alien", "  Sigourney", "1979", " VHS", "R", " 10"})});
  p.terminal().Type("\r\re\r\r\r\r\r\ry").Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");  // shown again
  });
  p.terminal().Type("q");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(MakeRecord({"Alien", "Sigourney", "1979", "VHS", "R", "10"})));
}

TEST(Browser, DeclinedEditChangesNothing) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.terminal().Type("\r\reNew\r\r\r\r\r\rn").Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  2 ");
  });
  p.terminal().Type("q");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(Titled("Alien")));
}

TEST(Browser, FailedSavesAreReported) {
  struct Case {
    const char* name;
    const char* keys;
    DataFile::Faults faults;
    const char* message;
  };
  const Case cases[] = {
      {"full disk while saving an edit", "\r\re\rX\r\r\r\r\ry", {.write = error::kDiskFull}, "Insufficient Drive Space"},
      {"full disk while removing", "\r\rry", {.write = error::kDiskFull}, "Insufficient Drive Space"},
      {"a file that can only be read", "\r\rry", {.read_only = true}, "Error! Permission denied"},
      {"a device error while saving", "\r\rry", {.write = error::kDeviceIoError}, "Error! Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    const std::string before = FileBytes("VIDEO1.DAT");
    p.file.InjectFaults(c.faults);
    bool shown = false;
    p.terminal().Type(c.keys).Then([&] {
      shown = true;
      EXPECT_EQ(p.Message().text, c.message) << p.Screen(11, 11);
      EXPECT_EQ(p.Visible()[CellIndex(11, 30)].attr, MakeAttr(14, 4));
    });
    p.terminal().Press(keys::kEnter);
    RunSearch(p);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());  // the search ended: no final screen
    EXPECT_EQ(FileBytes("VIDEO1.DAT"), before);
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(Browser, AFailedFlushAfterARemoveIsReportedHoweverTheSearchEnds) {
  struct Case {
    const char* name;
    std::string keys;  // up to the message
  };
  const Case cases[] = {
      {"Remove, then Quit", "\r\rryq"},
      {"Remove, then Next to the end", "\r\rryn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.file.InjectFaults({.flush = error::kDeviceIoError});
    std::string shown;
    p.terminal().Type(c.keys).Then([&] { shown = p.Message().text; }).Press(keys::kEnter);
    RunSearch(p);
    EXPECT_NE(shown.find("Error! Device I/O error"), std::string::npos) << shown;
    EXPECT_FALSE(EverShown(p, "Press Any Key to return to main menu..."));  // told, then the menu
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(Search, FileErrorsOfTheTrap) {
  struct Case {
    int error;
    const char* message;  // "" for none
  };
  const Case cases[] = {{error::kInputPastEnd, "Error! File Corrupted"},
                        {error::kBadFileName, "Error! Bad file mode"},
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

// --- F10: the record on display to the printer ------------------------------------------------

TEST(PrintRecordKey, PrintsTheRecordAsEightLines) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"})});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Type("q");
  RunSearch(p);
  auto line = [](const std::string& caption, const std::string& text) {
    return " " + caption + std::string(13 - caption.size(), ' ') + ": " + text +
           std::string(60 - text.size(), ' ') + "\r\n";
  };
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_EQ(p.h.printer.Jobs()[0], "\r\n\r\n" + line("Title", "Alien") + line("Actors", "Sigourney Weaver") +
                                        line("Release Year", "1979") + line("Format", "VHS") +
                                        line("Rating", "R") + line("Value", "19.95"));
  EXPECT_FALSE(p.h.printer.JobOpen());  // the job reached the spooler
  EXPECT_EQ(p.h.printer.Jobs()[0].find("Alien"), 4u + 16u);  // column 17, after ": " in 15 and 16
}

TEST(PrintRecordKey, TwicePrintsTwoJobs) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Press(keys::kF10).Type("q");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 2u);
  EXPECT_EQ(p.h.printer.Jobs()[0], p.h.printer.Jobs()[1]);
}

TEST(PrintRecordKey, RemovedSlotInTheBufferPrintsTheMarker) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  // Remove the only record; at the final screen the buffer holds the removed slot.
  p.terminal().Type("\r\rry").Settle().Press(keys::kF10).Type(" ");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_NE(p.h.printer.Jobs()[0].find(" Title        : \xE2\x96\xA0 Empty" + std::string(53, ' ') + "\r\n"),
            std::string::npos);
}

TEST(PrintRecordKey, FormFeedInAFieldPrintsAsItsGlyph) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"Alien\f", "\fRipley", "1979", "VHS", "R", "19.95"})});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Type("q");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  const std::string& printed = p.h.printer.Jobs()[0];
  EXPECT_EQ(printed.find('\f'), std::string::npos) << printed;  // no page eject
  EXPECT_NE(printed.find(" Title        : Alien\u2640" + std::string(54, ' ') + "\r\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find(" Actors       : \u2640Ripley" + std::string(53, ' ') + "\r\n"),
            std::string::npos)
      << printed;
}

TEST(PrintRecordKey, PrinterFailureShowsAMessageAndTheBrowserWaitsOn) {
  for (int number : {error::kOutOfPaper, error::kDeviceFault, error::kDeviceIoError, error::kDeviceUnavailable,
                     error::kDeviceTimeout}) {
    SCOPED_TRACE(number);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.h.printer.FailWrite(number, 3);
    std::string message;
    p.terminal().Type("\r\r").Settle().Press(keys::kF10);
    if (number != error::kDeviceTimeout) {
      p.terminal().Then([&] { message = p.Message().text; }).Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");
      EXPECT_NE(p.Screen(17, 17).find("[N]ext"), std::string::npos);
    });
    p.terminal().Type("nq");
    RunSearch(p);
    if (number == error::kDeviceTimeout) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos);
    }
    EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2}));
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    EXPECT_EQ(p.h.printer.Jobs()[0], "\r\n\r\n");  // the lines not yet written are dropped
  }
}

TEST(PrintRecordKey, SpoolerThatHangsIsSlowOrFails) {
  using std::chrono::milliseconds;
  using Step = CapturePrinter::Step;
  struct Case {
    const char* name;
    std::function<void(CapturePrinter&)> spooler;
    std::function<void(HeadlessTerminal&)> meanwhile;  // while the job waits
    const char* below;       // the row under "Error! Printer not ready "; nullptr: no box
    milliseconds last_step;  // the stall's last step, as time waited
    std::string after;       // keys for the browser afterwards: next, quit
  };
  const Case cases[] = {
      {"hangs, then Esc ends the job",
       [](CapturePrinter& c) { c.Stall(Step::kClose, CapturePrinter::kNever); },
       [](HeadlessTerminal& t) { t.Idle(milliseconds(2000)).Press(keys::kEsc); }, "",
       milliseconds(2000), "nq"},
      {"hangs for 30 seconds without progress",
       [](CapturePrinter& c) { c.Stall(Step::kClose, CapturePrinter::kNever); },
       [](HeadlessTerminal&) {}, "", milliseconds(30000), "nq"},
      {"slow: 5 seconds, then it takes the job; keys meanwhile wait for the browser",
       [](CapturePrinter& c) { c.Stall(Step::kClose, milliseconds(5000)); },
       [](HeadlessTerminal& t) { t.Idle(milliseconds(2000)).Type("n"); }, nullptr,
       milliseconds(4950), "q"},
      {"an Esc before the notice is not a cancel",
       [](CapturePrinter& c) { c.Stall(Step::kClose, milliseconds(3000)); },
       [](HeadlessTerminal& t) { t.Idle(milliseconds(500)).Press(keys::kEsc); }, nullptr,
       milliseconds(2950), "nq"},
      {"fails, saying why",
       [](CapturePrinter& c) {
         c.FailClose(error::kDeviceIoError);
         c.Says("lp: Error - no default destination available.");
       },
       [](HeadlessTerminal&) {}, "lp: Error - no default destination ava", milliseconds(0), "nq"},
  };
  const std::string status = "                         [F10] to print current record";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    testing::PrinterStallWatch watch;
    watch.Watch(p);
    c.spooler(p.h.printer);
    p.terminal().Type("\r\r").Settle().Press(keys::kF10);
    c.meanwhile(p.terminal());
    std::vector<std::string> box;
    if (c.below) {
      p.terminal().Then([&] { box = testing::BoxRows(p.Visible()); });
      p.terminal().Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      // The browser waits on, its status line as it was.
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19),
                c.below || c.after == "nq" ? "Record Number :  1 " : "Record Number :  2 ");
      EXPECT_EQ(p.Screen(25, 25), status);
      EXPECT_EQ(p.Screen(11, 12).find("Error!"), std::string::npos);
    });
    p.terminal().Type(c.after);
    RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2}));
    EXPECT_EQ(watch.last_step, c.last_step);
    if (c.last_step >= Console::kPrinterNoticeAfter) {
      EXPECT_EQ(watch.before_notice, status);
      EXPECT_EQ(watch.from_notice, testing::kPrinterNotice);
      EXPECT_EQ(watch.notice_colours, MakeAttr(0, 7));
    }
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    if (c.below) {
      ASSERT_EQ(box.size(), 4u);
      EXPECT_EQ(box[0], "Error! Printer not ready ");
      EXPECT_EQ(box[1], c.below);
      EXPECT_NE(box[2].find("Error! Printer not ready"), std::string::npos);
      // Centred inside the frame of columns 20 and 60, the shadow beside it.
      std::string inside(39, ' ');
      inside.replace(static_cast<std::size_t>(CentreColumn(std::strlen(c.below)) - 21),
                     std::strlen(c.below), c.below);
      EXPECT_EQ(box[3].substr(box[3].find("\u2502")), "\u2502" + inside + "\u2502\u2588\u2588");
      EXPECT_EQ(p.h.printer.Abandoned(), c.last_step.count() > 0 ? 1 : 0);
    } else {
      EXPECT_TRUE(box.empty());
      EXPECT_EQ(p.h.printer.Abandoned(), 0);
      EXPECT_EQ(p.h.printer.Jobs()[0].size(), 4u + 6 * 78);  // the whole record
    }
  }
}

TEST(PrintRecordKey, F10DuringEditingLeavesTheFieldAsItWas) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\reNe").Press(keys::kF10).Type("w\r\r\r\r\r\ry").Type("q");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(Titled("New")));
  EXPECT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_EQ(p.terminal().BellCount(), 0);
}

TEST(PrintRecordKey, AFailedPrintLeavesTheScreenAndTheOpenQuestionAsTheyWere) {
  struct Case {
    const char* name;
    std::string to_the_wait;  // keys that bring the search to where F10 is pressed
    std::string then;         // keys after the printer's message is answered
    std::string slot_after;   // slot 1 afterwards
  };
  const Case cases[] = {
      {"browsing", "\r\r", "q", RecordBytes(Titled("Alien"))},
      {"\"Remove Entry?\" answered No", "\r\rr", "n ", RecordBytes(Titled("Alien"))},
      {"\"Remove Entry?\" answered Yes", "\r\rr", "y ", RecordBytes(RemovedRecord())},
      {"\"Save Edited Record?\" answered No", "\r\reNew\r\r\r\r\r\r", "n ", RecordBytes(Titled("Alien"))},
      {"\"Save Edited Record?\" answered Yes", "\r\reNew\r\r\r\r\r\r", "yq", RecordBytes(Titled("New"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
    p.h.printer.FailOpen(error::kDeviceUnavailable);
    CellGrid before{};
    CursorState cursor_before{};
    std::string message;
    p.terminal().Type(c.to_the_wait).Then([&] {
      before = p.terminal().Shown();
      cursor_before = p.terminal().ShownCursor();
    });
    p.terminal().Press(keys::kF10).Then([&] { message = p.Message().text; }).Press(keys::kEnter);
    p.terminal().Then([&] {
      // Exactly the screen before F10: the question still on it, the cursor where it was.
      EXPECT_TRUE(p.terminal().Shown() == before) << p.Screen();
      EXPECT_EQ(p.terminal().ShownCursor(), cursor_before);
    });
    p.terminal().Type(c.then);
    RunSearch(p);
    EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos) << message;
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), c.slot_after);
    // Nothing of a message box is left on the last screen.
    const std::string last = ScreenText(p.terminal().Shown());
    EXPECT_EQ(last.find("[N]o"), std::string::npos) << last;
    EXPECT_EQ(last.find("[Y]es"), std::string::npos) << last;
    EXPECT_EQ(last.find("OK?"), std::string::npos) << last;
  }
}

TEST(PrintRecordKey, AFailedPrintDuringTheScanLeavesItsScreen) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.h.printer.FailOpen(error::kDeviceUnavailable);
  std::string message;
  CellGrid at_the_end{};
  // F10 comes with the search text: the scan has begun when the trap serves it.
  p.terminal().Type("\rzzz\r").Press(keys::kF10).Then([&] { message = p.Message().text; });
  p.terminal().Press(keys::kEnter).Then([&] { at_the_end = p.terminal().Shown(); }).Type(" ");
  RunSearch(p);
  EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos) << message;
  // The scan went on to its end; its screen holds no trace of the message box.
  const std::string last = ScreenText(at_the_end);
  EXPECT_NE(last.find(" = no more matches in VIDEO1.DAT database"), std::string::npos) << last;
  EXPECT_EQ(last.find("Printer"), std::string::npos) << last;
  EXPECT_EQ(last.find("OK?"), std::string::npos) << last;
  // Every screen of the scan after the box is the scan's own.
  bool box_seen = false;
  for (const CellGrid& g : p.terminal().History()) {
    const std::string text = ScreenText(g);
    if (text.find("Error! Printer not ready") != std::string::npos) {
      box_seen = true;
      EXPECT_NE(text.find("Searching . . ."), std::string::npos) << "the box stands over the scan\n" << text;
    } else if (box_seen) {
      EXPECT_EQ(text.find("OK?"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(box_seen);
}

TEST(PrintRecordKey, NotArmedOnceTheSearchIsOver) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\rq");
  RunSearch(p);
  EXPECT_FALSE(p.console().KeyTrapArmed());
  p.terminal().Press(keys::kF10).Type("\ry");
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
  EXPECT_TRUE(p.h.printer.Jobs().empty());
}

}  // namespace
}  // namespace reelbox
