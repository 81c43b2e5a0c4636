#include "app/title_screens.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;
using testing::ScreenText;

const std::string kTitleAfterAnimation = Rows({
    "",
    "                        ╓────╖  ╓─────  ╓─────  ╥",
    "                        ║    ║  ║       ║       ║",
    "                        ╟──╥─╜  ╟────   ╟────   ║",
    "                        ║  ╙╖   ║       ║       ║",
    "                        ╨   ╨   ╙─────  ╙─────  ╙─────",
    "",
    "         ╓──────╖ ╓──────╖ ───╥──── ╓──────╖ ╥        ╓──────╖ ╓──────╖",
    "         ║      ╨ ║      ║    ║     ║      ║ ║        ║      ║ ║      ╨",
    "         ║        ╟──────╢    ║     ╟──────╢ ║        ║      ║ ║   ───╖",
    "         ║      ╥ ║      ║    ║     ║      ║ ║        ║      ║ ║      ║",
    "         ╙──────╜ ╨      ╨    ╨     ╨      ╨ ╙─────── ╙──────╜ ╙──────╜",
    "",
    "                              S O F T W A R E",
    "",
    "                                REELBOX v1.2",
    "                            Video Collection DB",
    "                            Keep track of every",
    "                            tape, disc and film",
    "                            in your collection.",
    "",
    "",
    "",
    "",
    "  Press Any key...",
});

TEST(TitleScreen, LastStepOfTheAnimationAndThePrompt) {
  ProgramHarness p;
  bool seen = false;
  p.terminal().Then([&] {
    seen = true;
    EXPECT_EQ(p.Screen(), kTitleAfterAnimation);
    const std::map<std::uint8_t, char> legend = {{MakeAttr(14, 4), 'Y'},
                                                 {MakeAttr(12, 0), 'r'},
                                                 {MakeAttr(7, 0), '.'},
                                                 {MakeAttr(15, 1), 'n'},
                                                 {MakeAttr(11, 4), 'p'}};
    EXPECT_EQ(ColourText(p.Visible(), legend, 14, 14), std::string(80, 'Y'));
    EXPECT_EQ(ColourText(p.Visible(), legend, 16, 17),
              std::string(30, '.') + std::string(15, 'p') + std::string(35, '.') + "\n" +
                  std::string(27, '.') + std::string(21, 'n') + std::string(32, '.'));
    EXPECT_EQ(ColourText(p.Visible(), legend, 25, 25),
              "." + std::string(18, 'r') + std::string(61, '.'));
    EXPECT_EQ(p.Visible()[CellIndex(2, 25)].attr, MakeAttr(13, 0));
    EXPECT_EQ(p.Visible()[CellIndex(4, 25)].attr, MakeAttr(15, 0));
    EXPECT_EQ(p.Visible()[CellIndex(8, 10)].attr, MakeAttr(11, 0));
    EXPECT_EQ(p.Visible()[CellIndex(10, 10)].attr, MakeAttr(9, 0));
    EXPECT_EQ(ScreenText(p.console().PageCells(1), 14, 14), "");  // page 1 never gets the bar
  });
  p.terminal().Type("k");
  ShowTitleScreen(p.console());
  EXPECT_TRUE(seen);
  EXPECT_EQ(p.Screen(1, 24), std::string(23, '\n'));
  EXPECT_EQ(p.Screen(25, 25), "  Press Any key...");
  EXPECT_EQ(p.console().CellAt(0, 12, 20).attr, MakeAttr(12, 0));
}

TEST(TitleScreen, KeyTypedDuringTheAnimationIsKeptForTheWait) {
  ProgramHarness p;
  p.terminal().Type("k");  // there before the first step
  ShowTitleScreen(p.console());
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  EXPECT_GE(p.h.clock.Now(), milliseconds(14 * 40));  // all 14 steps ran
  EXPECT_GE(p.terminal().ShowCount(), 14);
}

TEST(TitleScreen, BarSlidesOneRowAStep) {
  ProgramHarness p;
  p.terminal().KeepHistory(true);
  p.terminal().Type("k");
  ShowTitleScreen(p.console());
  std::vector<int> bar_rows;
  for (const CellGrid& shown : p.terminal().History()) {
    for (int row = 1; row <= 14; ++row) {
      if (ScreenText(shown, row, row) == "                              S O F T W A R E") {
        bar_rows.push_back(row);
      }
    }
  }
  // One shown screen a step (the prompt then comes with the bar still on row 14).
  bar_rows.erase(std::unique(bar_rows.begin(), bar_rows.end()), bar_rows.end());
  std::vector<int> expected(14);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(bar_rows, expected);
}

const std::string kExitScreen = Rows({
    "",
    "",
    "                  ╔══════════════════════════════════════╗",
    "                  ║                                      ║",
    "                  ║       Thanks for using REELBOX       ║",
    "                  ║         Your collection stays        ║",
    "                  ║         safe in its data file        ║",
    "                  ║         until the next time.         ║",
    "                  ║                                      ║",
    "                  ╚══════════════════════════════════════╝",
});

TEST(ExitScreen, FrameAndNoticeHeldFourSecondsOrUntilAKey) {
  {
    ProgramHarness p;
    ShowExitScreen(p.console());
    EXPECT_EQ(p.Screen(), kExitScreen + std::string(15, '\n'));
    EXPECT_EQ(p.h.clock.Now(), milliseconds(4000));
    EXPECT_EQ(p.console().CellAt(0, 3, 19).attr, MakeAttr(15, 1));
    EXPECT_EQ(p.console().CellAt(0, 5, 27).attr, MakeAttr(14, 0));
    EXPECT_EQ(p.console().CellAt(0, 9, 30).attr, MakeAttr(0, 0));  // the inside stays black
  }
  {
    ProgramHarness p;
    p.terminal().Idle(milliseconds(1500)).Type("k");
    ShowExitScreen(p.console());
    EXPECT_EQ(p.h.clock.Now(), milliseconds(1500));
    p.LeavesKeysOnPurpose();  // the key that ends the hold stays in the input, as at the end
  }
}

}  // namespace
}  // namespace reelbox
