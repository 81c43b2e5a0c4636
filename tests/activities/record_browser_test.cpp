#include "activities/record_browser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "activities/add_records.hpp"
#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/search_run.hpp"

namespace reelbox {
namespace {

using testing::Browsed;
using testing::EverShown;
using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::RunSearch;
using testing::SlotBytes;
using testing::Titled;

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
      {"n", key('n'), 'N'},
      {"N", key('N'), 'N'},
      {"q", key('q'), 'Q'},
      {"Q", key('Q'), 'Q'},
      {"e", key('e'), 'E'},
      {"E", key('E'), 'E'},
      {"r", key('r'), 'R'},
      {"R", key('R'), 'R'},
      {"click [N]ext column 1", click(1), 'N'},
      {"click [N]ext column 10", click(10), 'N'},
      {"click [R]emove column 15", click(15), 'R'},
      {"click [R]emove column 26", click(26), 'R'},
      {"click [E]dit column 31", click(31), 'E'},
      {"click [E]dit column 40", click(40), 'E'},
      {"click [Q]uit column 45", click(45), 'Q'},
      {"click [Q]uit column 54", click(54), 'Q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.terminal().Type("\r\r").Settle();
    c.command(p.terminal());
    bool checked = c.effect == 'Q';
    if (c.effect != 'Q')
      p.terminal().Then([&] {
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
  p.terminal().Type("\r\rnry").Then(
      [&] { EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  3 "); });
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
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"  Alien", "  Sigourney", "1979", " VHS", "R", "10"}),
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
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"  Alien", "  Sigourney", "1979", " VHS", "R", " 10"})});
  p.terminal().Type("\r\re\r\r\r\r\r\ry").Then([&] {
    EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");  // shown again
  });
  p.terminal().Type("q");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1),
            RecordBytes(MakeRecord({"Alien", "Sigourney", "1979", "VHS", "R", "10"})));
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
      {"full disk while saving an edit",
       "\r\re\rX\r\r\r\r\ry",
       {.write = error::kDiskFull},
       "Insufficient Drive Space"},
      {"full disk while removing",
       "\r\rry",
       {.write = error::kDiskFull},
       "Insufficient Drive Space"},
      {"a file that can only be read", "\r\rry", {.read_only = true}, "Error! Permission denied"},
      {"a device error while saving",
       "\r\rry",
       {.write = error::kDeviceIoError},
       "Error! Device I/O error"},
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

}  // namespace
}  // namespace reelbox
