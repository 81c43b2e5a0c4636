#include "widgets/menu_box.hpp"

#include <gtest/gtest.h>

#include "console/screen_renderer.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;
using testing::ScreenText;

const std::vector<std::string> kEight = {"one",  "two", "three", "four",
                                         "five", "six", "seven", "eight"};

int RunMenu(ProgramHarness& p, const std::vector<std::string>& items = kEight) {
  return MenuBox(p.console(), {.first_row = 10,
                               .title = "Main Menu",
                               .highlight_fore = 15,
                               .highlight_back = 1,
                               .items = items});
}

TEST(MenuBox, KeyChoices) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int choice;
  };
  using namespace keys;
  auto digit = [](char c) { return Key::Char(static_cast<std::uint8_t>(c)); };
  const Case cases[] = {
      {"Enter takes item 1", {kEnter}, 1},
      {"Down", {kDown, kEnter}, 2},
      {"Up on item 1 wraps to the last", {kUp, kEnter}, 8},
      {"Down on the last wraps to 1", {kUp, kDown, kEnter}, 1},
      {"eight Downs come round to 1",
       {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
       1},
      {"a digit highlights without closing", {digit('5'), kEnter}, 5},
      {"a digit then Up", {digit('5'), kUp, kEnter}, 4},
      {"9 is no item of eight", {digit('9'), kEnter}, 1},
      {"0 changes nothing", {digit('3'), digit('0'), kEnter}, 3},
      {"other keys are ignored", {digit('x'), kEsc, kLeft, kF10, kTab, kEnter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    for (Key k : c.keys) p.terminal().Press(k);
    EXPECT_EQ(RunMenu(p), c.choice);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(MenuBox, MouseChoices) {
  struct Action {
    enum { kPress, kRelease, kMove, kKey, kRightPress, kRightRelease } what;
    int row = 0;
    int column = 0;
    Key key{};
  };
  struct Case {
    const char* name;
    std::vector<Action> actions;
    int choice;
  };
  using A = Action;
  const Case cases[] = {
      {"click on item 3", {{A::kPress, 12, 30}, {A::kRelease, 12, 30}}, 3},
      {"first and last columns that count (25 and 57)",
       {{A::kPress, 13, 25}, {A::kRelease, 13, 25}},
       4},
      {"column 57", {{A::kPress, 11, 57}, {A::kRelease, 11, 57}}, 2},
      {"held, the highlight follows the pointer",
       {{A::kPress, 11, 30}, {A::kMove, 14, 30}, {A::kMove, 16, 31}, {A::kRelease, 16, 31}},
       7},
      {"dragged off the items keeps the last one",
       {{A::kPress, 11, 30}, {A::kMove, 19, 30}, {A::kRelease, 19, 30}},
       2},
      {"column 24 is beside the menu: nothing happens",
       {{A::kPress, 12, 24}, {A::kRelease, 12, 24}, {A::kKey, 0, 0, keys::kEnter}},
       1},
      {"column 58 likewise",
       {{A::kPress, 12, 58}, {A::kRelease, 12, 58}, {A::kKey, 0, 0, keys::kEnter}},
       1},
      {"press on a row that is no item removes the highlight; Enter gives 0",
       {{A::kPress, 20, 30}, {A::kRelease, 20, 30}, {A::kKey, 0, 0, keys::kEnter}},
       0},
      {"then Up takes the last item",
       {{A::kPress, 9, 30},
        {A::kRelease, 9, 30},
        {A::kKey, 0, 0, keys::kUp},
        {A::kKey, 0, 0, keys::kEnter}},
       8},
      {"then Down takes item 1",
       {{A::kPress, 20, 40},
        {A::kRelease, 20, 40},
        {A::kKey, 0, 0, keys::kDown},
        {A::kKey, 0, 0, keys::kEnter}},
       1},
      {"keys wait while the right button is held",
       {{A::kRightPress, 5, 5},
        {A::kKey, 0, 0, Key::Char('3')},
        {A::kKey, 0, 0, keys::kEnter},
        {A::kRightRelease, 5, 5}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    for (const Action& a : c.actions) {
      switch (a.what) {
        case A::kPress: p.terminal().MousePress(a.row, a.column); break;
        case A::kRelease: p.terminal().MouseRelease(a.row, a.column); break;
        case A::kMove:
          p.terminal().Input(InputEvent::OfMouse(
              MouseEvent{MouseEvent::Action::kMove, MouseEvent::Button::kLeft, a.column, a.row}));
          break;
        case A::kKey: p.terminal().Press(a.key); break;
        case A::kRightPress:
          p.terminal().MousePress(a.row, a.column, MouseEvent::Button::kRight);
          break;
        case A::kRightRelease:
          p.terminal().MouseRelease(a.row, a.column, MouseEvent::Button::kRight);
          break;
      }
    }
    EXPECT_EQ(RunMenu(p), c.choice);
  }
}

TEST(MenuBox, PressHighlightsAtOnceAndReleaseCloses) {
  ProgramHarness p;
  p.terminal().MousePress(14, 40).Then([&] {
    EXPECT_EQ(p.console().VisiblePage(), 1);  // still open
    EXPECT_EQ(p.Visible()[CellIndex(14, 30)].attr, MakeAttr(15, 1));
    EXPECT_EQ(p.Visible()[CellIndex(10, 30)].attr, MakeAttr(0, 7));
  });
  p.terminal().MouseRelease(14, 40);
  EXPECT_EQ(RunMenu(p), 5);
}

TEST(MenuBox, KeysAreNotReadWhileTheRightButtonIsHeld) {
  ProgramHarness p;
  p.terminal().MousePress(5, 5, MouseEvent::Button::kRight).Type("4").Then([&] {
    EXPECT_EQ(p.Visible()[CellIndex(10, 30)].attr, MakeAttr(15, 1));  // still item 1
  });
  p.terminal().MouseRelease(5, 5, MouseEvent::Button::kRight).Press(keys::kEnter);
  EXPECT_EQ(RunMenu(p), 4);
}

TEST(MenuBox, ItemsTenToThirteenAreReachedWithTheArrows) {
  std::vector<std::string> thirteen;
  for (int k = 0; k < 13; ++k) thirteen.push_back("item " + std::to_string(k + 1));
  ProgramHarness p;
  p.terminal().Press(keys::kUp).Press(keys::kUp).Press(keys::kEnter);
  // FirstRow 10 with 13 items would pass row 25; six rows higher it fits.
  EXPECT_EQ(MenuBox(p.console(), {.first_row = 5,
                                  .title = "Menu",
                                  .highlight_fore = 15,
                                  .highlight_back = 1,
                                  .items = thirteen}),
            12);
  EXPECT_EQ(ScreenText(p.console().PageCells(1), 14, 17),
            "                     ║ 10  - item 10                      ║██\n"
            "                     ║ 11  - item 11                      ║██\n"
            "                     ║ 12  - item 12                      ║██\n"
            "                     ║ 13  - item 13                      ║██");
}

TEST(MenuBox, DownOnTheLastItemHighlightsItem1) {
  ProgramHarness p;
  p.terminal().Press(keys::kUp).Then([&] {
    EXPECT_EQ(p.Visible()[CellIndex(17, 30)].attr, MakeAttr(15, 1));  // item 8
    EXPECT_EQ(p.Visible()[CellIndex(10, 30)].attr, MakeAttr(0, 7));
  });
  p.terminal().Press(keys::kDown).Then([&] {
    EXPECT_EQ(ScreenText(p.Visible(), 10, 10),
              "                     ║  1  - one                          ║██");
    for (int c = 23; c <= 58; ++c)
      EXPECT_EQ(p.Visible()[CellIndex(10, c)].attr, MakeAttr(15, 1)) << c;
    EXPECT_EQ(p.Visible()[CellIndex(17, 30)].attr, MakeAttr(0, 7));
  });
  p.terminal().Press(keys::kEnter);
  EXPECT_EQ(RunMenu(p), 1);
}

// Without colours a light background shows in reverse video: the highlight must be the one
// bar of the menu in reverse video, the other items plain, or it would not stand out as a
// highlight (it did, inverted, as a plain bar among reversed items).
TEST(MenuBox, WithoutColoursTheHighlightIsTheBarInReverseVideo) {
  ProgramHarness p;
  p.terminal().SetShowsColours(false);
  auto look = [&](int row) {
    return MonochromeLookOf(p.Visible()[CellIndex(row, 30)].attr, false);
  };
  p.terminal().Press(keys::kDown).Then([&] {
    EXPECT_TRUE(look(11).reverse);  // item 2
    EXPECT_TRUE(look(11).bold);
    for (int row : {10, 12, 17}) {
      SCOPED_TRACE(row);
      EXPECT_FALSE(look(row).reverse);
      EXPECT_FALSE(look(row).blank);
    }
  });
  p.terminal().Press(keys::kEnter);
  EXPECT_EQ(RunMenu(p), 2);
}

TEST(MenuBox, ScreenComesBackAsItWas) {
  ProgramHarness p;
  Console& con = p.console();
  con.SetColour(14, 2);
  con.ClearViewport();
  con.WriteAt(3, 44, "SEARCH");
  con.SetViewport(5, 23);
  const CellGrid before = con.PageCells(0);
  p.terminal().Press(keys::kDown).Press(keys::kEnter);
  RunMenu(p);
  EXPECT_EQ(con.PageCells(0), before);
  EXPECT_EQ(con.VisiblePage(), 0);
  EXPECT_EQ(con.ActivePage(), 0);
  EXPECT_EQ(con.ViewportTop(), 1);
  EXPECT_EQ(con.ViewportBottom(), 24);
  EXPECT_EQ(con.ForeColour(), 7);
  EXPECT_FALSE(p.console().PointerShown());
}

TEST(MenuBox, ShortItemsArePaddedAndLongOnesWrittenAsTheyAre) {
  const std::vector<std::string> items = {
      std::string(27, 'a'),  // padded to 29: the line fills columns 23 to 58
      std::string(28, 'b'),  // left as it is: column 58 keeps what was under the menu
      std::string(33, 'c'),  // runs over the frame
  };
  ProgramHarness p;
  p.terminal().Press(keys::kEnter);
  MenuBox(p.console(), {.first_row = 10,
                        .title = "Search Menu",
                        .highlight_fore = 15,
                        .highlight_back = 1,
                        .items = items});
  const CellGrid& page = p.console().PageCells(1);
  EXPECT_EQ(ScreenText(page, 10, 12), "                     ║  1  - " + std::string(27, 'a') +
                                          "  ║██\n"
                                          "                     ║  2  - " +
                                          std::string(28, 'b') +
                                          " ║██\n"
                                          "                     ║  3  - " +
                                          std::string(33, 'c'));
  EXPECT_EQ(page[CellIndex(10, 58)].attr, MakeAttr(15, 1));
  EXPECT_EQ(page[CellIndex(11, 58)].attr, MakeAttr(7, 0));
  // "Search Menu" is centred at column 34 (34.5 goes to the even neighbour).
  EXPECT_EQ(ScreenText(page, 8, 8),
            "                     ║           Search Menu              ║██");
}

}  // namespace
}  // namespace reelbox
