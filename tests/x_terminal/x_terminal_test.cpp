// The program in real X terminals (xterm with an outline font, st, urxvt): what their
// pictures show next to what tmux shows, keys as each terminal sends them, the mouse, and a
// window made too small and large again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/x_terminal/x_terminal_fixture.hpp"

namespace reelbox::xterminal {
namespace {

class XTerminal : public XTerminalTest {
 protected:
  /// Chooses QUIT and "[Y]es" with keys, and holds that the program ended well.
  void QuitWithKeys() {
    ASSERT_TRUE(Keys({"8", "Return"}, ShowsOnRow(11, "Quit?")));
    ASSERT_TRUE(Keys({"y"}, Shows("Thanks for using REELBOX")));
    LeaveTheExitScreen();
  }
  /// A key on the exit screen; the program ends with status 0.
  void LeaveTheExitScreen() {
    window_->Keys({"space"});
    tmux_->Keys({"Space"});
    EXPECT_EQ(XStatus(), 0);
    ExpectTerminalGivenBack();
  }
};

/// The main menu's highlight on item `item`, as tmux shows it (white on blue).
PaneReady MenuHighlightOn(int item) {
  return [item](const PaneScreen& pane) {
    for (int k = 1; k <= 8; ++k) {
      const bool blue = pane.cells[static_cast<std::size_t>(8 + k)][30].back == 4;
      if (blue != (k == item)) return false;
    }
    return true;
  };
}

/// tmux does not show `text` on row `row`.
PaneReady LacksOnRow(int row, const std::string& text) {
  const PaneReady shows = ShowsOnRow(row, text);
  return [shows](const PaneScreen& pane) { return !shows(pane); };
}

/// Whether the picture shows glyphs in every cell of row `row` from `first` to `last`
/// (`ink`), or in none of them.
ShotReady InkOnRow(int row, int first, int last, bool ink) {
  return [=](const WindowShot& shot) {
    const CellGeometry cells = CellGeometry::Of(shot.Width(), shot.Height(), 80, 25);
    for (int c = first; c <= last; ++c) {
      if (shot.HasInk(cells, row, c) != ink) return false;
    }
    return true;
  };
}

/// The files of the file list: A01.DAT to A20.DAT, each of one record titled by its name.
std::string ListedName(int number) { return (number < 10 ? "A0" : "A") + std::to_string(number); }
std::string RecordTitled(const std::string& title) {
  return journey::SlotBytes({title, "Nobody", "2000", "DVD", "R", "1"});
}

/// A window of `columns` x `rows` cells of the size of `cell`'s that shows `lines` from its
/// first row and column, and nothing else.
ShotReady OnlyLines(const CellGeometry& cell, int columns, int rows,
                    const std::vector<std::string>& lines) {
  return [=](const WindowShot& shot) {
    if (shot.Width() != columns * cell.cell_width + 2 * cell.left ||
        shot.Height() != rows * cell.cell_height + 2 * cell.top) {
      return false;
    }
    const CellGeometry cells = CellGeometry::Of(shot.Width(), shot.Height(), columns, rows);
    for (int r = 1; r <= rows; ++r) {
      const auto index = static_cast<std::size_t>(r - 1);
      const std::string line = index < lines.size() ? lines[index] : "";
      for (int c = 1; c <= columns; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        const bool glyph = i < line.size() && line[i] != ' ';
        if (shot.HasInk(cells, r, c) != glyph) return false;
      }
    }
    return true;
  };
}

// The shadows of full blocks: the main menu's, and those of "Quit?".
const CellBlock kMenuShadow[] = {{8, 60, 19, 61}, {19, 24, 19, 61}};
const CellBlock kQuitShadow[] = {{10, 61, 16, 62}, {16, 22, 16, 62}};

TEST_P(XTerminal, ShadowsAreSolidAndTheColoursAreThoseOfTmux) {
  ASSERT_TRUE(StartBoth());
  ASSERT_TRUE(Keys({"space"}, Shows("8  - QUIT")));
  ASSERT_TRUE(palette_.Knows(0));
  const Rgb black = palette_.Colour(0);
  for (const CellBlock& block : kMenuShadow) {
    EXPECT_EQ(LastShot().FirstStripe(Cells(), block, black), "") << "the main menu's shadow";
  }
  // The highlight moves, in tmux's colours.
  ASSERT_TRUE(Keys({"Down"}, MenuHighlightOn(2)));
  ASSERT_TRUE(Keys({"Up", "Up"}, MenuHighlightOn(8)));
  ASSERT_TRUE(Keys({"Return"}, ShowsOnRow(11, "Quit?")));
  for (const CellBlock& block : kQuitShadow) {
    EXPECT_EQ(LastShot().FirstStripe(Cells(), block, black), "") << "the shadow of \"Quit?\"";
  }
  EXPECT_TRUE(palette_.Knows(6)) << "the box's cyan face";
  ASSERT_TRUE(Keys({"y"}, Shows("Thanks for using REELBOX")));
  LeaveTheExitScreen();
}

TEST_P(XTerminal, KeysReachTheProgramAsTheTerminalSendsThem) {
  for (int k = 1; k <= 20; ++k) PutFile(ListedName(k) + ".DAT", RecordTitled(ListedName(k)));
  ASSERT_TRUE(StartBoth());
  ASSERT_TRUE(Keys({"space"}, Shows("8  - QUIT")));

  // ADD, in the line editor: Backspace takes the last character back, Esc the whole line.
  ASSERT_TRUE(Keys({"1", "Return"}, ShowsOnRow(9, "Title         :")));
  ASSERT_TRUE(Type("Hex", ShowsOnRow(9, ": Hex")));
  ASSERT_TRUE(Keys({"BackSpace"}, LacksOnRow(9, ": Hex")));
  ASSERT_TRUE(Type("at", ShowsOnRow(9, ": Heat")));
  ASSERT_TRUE(Keys({"Return"}, ShowsOnRow(10, "Actors        :")));
  ASSERT_TRUE(Type("Nobody", ShowsOnRow(10, ": Nobody")));
  ASSERT_TRUE(WaitForShot("Nobody typed", InkOnRow(10, 17, 22, true)));
  ASSERT_TRUE(Keys({"Escape"}, LacksOnRow(10, "Nobody")));
  // The next key only once the Esc has been taken, so that it starts no sequence with it.
  ASSERT_TRUE(WaitForShot("the line gone", InkOnRow(10, 17, 22, false)));
  // The other fields, each with what shows once it is taken.
  const std::pair<std::string, std::string> fields[] = {{"Al Pacino", "Release Year  :"},
                                                        {"1995", "Format        :"},
                                                        {"DVD", "Rating        :"},
                                                        {"R", "Value         :"},
                                                        {"9.99", " 1  Records in current file"}};
  for (const auto& [text, next] : fields) {
    ASSERT_TRUE(Type(text, Shows(": " + text)));
    ASSERT_TRUE(Keys({"Return"}, Shows(next)));
  }
  ASSERT_TRUE(Keys({"Return"}, Shows("Quit Adding? (Y/n)")));
  ASSERT_TRUE(Keys({"y"}, Shows("8  - QUIT")));
  EXPECT_EQ(journey::FileBytes(x_dir_ / "VIDEO1.DAT"),
            journey::SlotBytes({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"}));

  // F10 in the record browser prints the record shown.
  ASSERT_TRUE(PrintFirstRecord("Heat"));

  // The file dialog of LOAD: keys that move in the file list and between its controls.
  struct Choice {
    const char* keys;
    std::vector<std::string> names;
    const char* chosen;  // of A01.DAT to A20.DAT and VIDEO1.DAT, 12 shown at a time
  };
  const Choice choices[] = {
      {"End, then PgUp", {"Tab", "End", "Prior"}, "A09"},
      {"Home, then PgDn", {"Tab", "End", "Home", "Next"}, "A13"},
      {"Shift-Tab back to the file list, then End", {"Tab", "Tab", "shift+Tab", "End"}, "VIDEO1"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.keys);
    const std::string file = std::string(c.chosen) + ".DAT";
    ASSERT_TRUE(Keys({"4", "Return"}, ShowsOnRow(4, "Select a File")));
    ASSERT_TRUE(Keys(c.names, ShowsOnRow(7, file)));
    ASSERT_TRUE(Keys({"Return"}, ShowsOnRow(3, "Current file: " + file)));
    ASSERT_TRUE(PrintFirstRecord(file == "VIDEO1.DAT" ? "Heat" : c.chosen));
  }
  QuitWithKeys();
}

TEST_P(XTerminal, ASmallerWindowShowsTheNoticeAndThenTheScreenAgain) {
  ASSERT_TRUE(StartBoth());
  ASSERT_TRUE(Keys({"space"}, Shows("8  - QUIT")));
  const WindowShot before = LastShot();
  const CellGeometry cells = Cells();

  // 70 x 20: only the notice, in the terminal's own colours.
  window_->Resize(70, 20);
  ASSERT_TRUE(WaitForShot("70 x 20: the notice",
                          OnlyLines(cells, 70, 20,
                                    {"REELBOX needs a window", "of at least 80 x 25;",
                                     "this window is 70 x 20.", "Ctrl-C quits."})));

  // 80 x 25 again: the screen as it was, but for the time of day.
  window_->Resize(80, 25);
  const CellBlock time_of_day{3, 69, 3, 76};
  std::string difference;
  const ShotReady as_before = [&](const WindowShot& shot) {
    difference = shot.FirstDifference(before, cells, time_of_day);
    return difference.empty();
  };
  ASSERT_TRUE(WaitForShot("80 x 25 again", as_before)) << difference;
  QuitWithKeys();
}

TEST_P(XTerminal, ButtonPressesChooseAMenuItemAButtonAndAFile) {
  for (int k = 1; k <= 5; ++k) PutFile(ListedName(k) + ".DAT", RecordTitled(ListedName(k)));
  ASSERT_TRUE(StartBoth());
  ASSERT_TRUE(Keys({"space"}, Shows("8  - QUIT")));
  // A press and a release on "8  - QUIT", then on "[N]o".
  ASSERT_TRUE(Click(17, 30, 1, ShowsOnRow(11, "Quit?")));
  const PaneReady menu_again = [](const PaneScreen& pane) {
    return ShowsOnRow(3, "Current mode: MAIN")(pane) && MenuHighlightOn(1)(pane);
  };
  ASSERT_TRUE(Click(14, 45, 1, menu_again));
  // A double click on A03.DAT in the file list of LOAD chooses it.
  ASSERT_TRUE(Keys({"4", "Return"}, ShowsOnRow(13, "A03.DAT")));
  ASSERT_TRUE(Click(13, 12, 2, ShowsOnRow(3, "Current file: A03.DAT")));
  ASSERT_TRUE(PrintFirstRecord("A03"));
  // "[Y]es" ends the program.
  ASSERT_TRUE(Click(17, 30, 1, ShowsOnRow(11, "Quit?")));
  ASSERT_TRUE(Click(14, 31, 1, Shows("Thanks for using REELBOX")));
  LeaveTheExitScreen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, XTerminal, ::testing::ValuesIn(TerminalKinds()), TerminalName);

}  // namespace
}  // namespace reelbox::xterminal
