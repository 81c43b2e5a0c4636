#include <gtest/gtest.h>

#include <map>

#include "app/main_frame.hpp"
#include "app/main_loop.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;
using testing::ScreenText;

const std::map<std::uint8_t, char> kLegend = {
    {MakeAttr(13, 1), 'b'},  // the blue screen
    {MakeAttr(1, 7), 'g'},   // title bar
    {MakeAttr(15, 1), 'W'},  // header labels, highlighted item
    {MakeAttr(7, 1), 'w'},   // header values
    {MakeAttr(11, 1), 'c'},  // rules
    {MakeAttr(0, 7), 'G'},   // status bar, items
    {MakeAttr(15, 4), 'F'},  // menu frame and title
    {MakeAttr(0, 4), 'S'},   // shadow
};

const std::string kMainScreen = Rows({
    "                          >>  R E E L - B O X  <<",
    "════════════════════════════════════════════════════════════════════════════════",
    "Current file: VIDEO1.DAT     Current mode: MAIN       Current time: 10:11:12",
    "════════════════════════════════════════════════════════════════════════════════",
    "",
    "",
    "                     ╓────────────────────────────────────╖",
    "                     ║             Main Menu              ║██",
    "                     ╟────────────────────────────────────╢██",
    "                     ║  1  - ADD to Database              ║██",
    "                     ║  2  - SEARCH/VIEW/EDIT Database    ║██",
    "                     ║  3  - PRINT Database               ║██",
    "                     ║  4  - LOAD Database File           ║██",
    "                     ║  5  - CREATE new data-file         ║██",
    "                     ║  6  - SHELL to DOS                 ║██",
    "                     ║  7  - Instructions                 ║██",
    "                     ║  8  - QUIT                         ║██",
    "                     ╙──────↑ ↓ + [ENTER] to Select───────╜██",
    "                       ██████████████████████████████████████",
    "",
    "",
    "",
    "",
    "────────────────────────────────────────────────────────────────────────────────",
    "",
});

const std::string kMainScreenColours = Rows({
    "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "WWWWWWWWWWWWWWwwwwwwwwwwbbbbbWWWWWWWWWWWWWWwwwwwwwbbbbWWWWWWWWWWWWWWwwwwwwwwbbbb",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
});

TEST(MainScreen, MenuOverTheFrame) {
  ProgramHarness p;
  bool seen = false;
  p.terminal().Type("x").Then([&] {
    seen = true;
    EXPECT_EQ(p.Screen(), kMainScreen);
    EXPECT_EQ(ColourText(p.Visible(), kLegend), kMainScreenColours);
  });
  p.terminal().Type("8\ry");
  RunProgram(p.console());
  EXPECT_TRUE(seen);
}

TEST(MainFrame, TimeIsTheTimeOfDrawing) {
  ProgramHarness p;
  p.h.clock.Advance(std::chrono::seconds(3661));
  DrawMainFrame(p.console(), p.state);
  p.h.clock.Advance(std::chrono::seconds(30));
  EXPECT_EQ(ScreenText(p.console().PageCells(0), 3, 3),
            "Current file: VIDEO1.DAT     Current mode: " + std::string(11, ' ') +
                "Current time: 11:12:13");
  EXPECT_EQ(p.console().ForeColour(), 0);
  EXPECT_EQ(p.console().BackColour(), 7);
}

TEST(MainFrame, LongFileNameIsPartlyCoveredByTheModeLabel) {
  ProgramHarness p;
  p.state.CurrentFile = "COLLECTION-2026.DATA";  // 20 characters: columns 15 to 34
  DrawMainFrame(p.console(), p.state);
  EXPECT_EQ(ScreenText(p.console().PageCells(0), 3, 3),
            "Current file: COLLECTION-2026Current mode: " + std::string(11, ' ') +
                "Current time: 10:11:12");
}

TEST(MainFrame, Row25IsGreyToTheLastColumnWithoutScrolling) {
  ProgramHarness p;
  DrawMainFrame(p.console(), p.state);
  const CellGrid& page = p.console().PageCells(0);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(page[CellIndex(25, c)].attr, MakeAttr(0, 7)) << c;
  EXPECT_EQ(ScreenText(page, 1, 1), "                          >>  R E E L - B O X  <<");
  EXPECT_EQ(page[CellIndex(1, 31)].ch, 'R');
  EXPECT_EQ(p.console().CursorColumn(), 81);
}

}  // namespace
}  // namespace reelbox
