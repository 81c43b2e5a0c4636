// Journeys on terminals of every kind: one that cannot place its cursor, a locale that is not
// UTF-8, a terminal without colours, and a window larger than the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/terminal_bytes.hpp"
#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

using Rows = std::vector<std::string>;
using Cells = std::vector<std::vector<PaneCell>>;

/// What the terminal shows for a letter of the line-drawing set.
const std::map<std::string, std::string> kLineDrawing = {
    {"j", "┘"}, {"k", "┐"}, {"l", "┌"}, {"m", "└"}, {"n", "┼"}, {"q", "─"},
    {"t", "├"}, {"u", "┤"}, {"v", "┴"}, {"w", "┬"}, {"x", "│"}, {"a", "▒"},
};

/// The rows of the screen as a user of the terminal sees them: the letters of the
/// line-drawing set as the lines they show, trailing blanks removed.
Rows SeenRows(const Cells& cells, std::size_t first, std::size_t count) {
  Rows rows;
  for (std::size_t r = first; r < first + count && r < cells.size(); ++r) {
    std::string row;
    for (const PaneCell& cell : cells[r]) {
      const auto drawn = kLineDrawing.find(cell.glyph);
      row += cell.line_drawing && drawn != kLineDrawing.end() ? drawn->second : cell.glyph;
    }
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

/// `count` copies of `text`.
std::string Times(int count, const std::string& text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

class TerminalsJourney : public Journey {
 protected:
  /// Everything the pane's programs have written since `RecordOutput`, once `text` is in it
  /// (tmux hands the bytes on a little later than it shows them), up to five seconds.
  std::string Recorded(const std::string& text) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
      bytes = FileBytes(record_);
      if (bytes.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return bytes;
  }

  void RecordOutput() {
    record_ = dir_ / "recorded.bin";
    tmux_->RecordOutput(record_);
  }

  std::filesystem::path record_;
};

TEST_F(TerminalsJourney, ATerminalThatCannotPlaceTheCursorIsToldAndNotTaken) {
  struct Case {
    const char* name;
    const char* setting;
    const char* told;  // the first line of the message
  };
  const Case cases[] = {
      {"TERM=dumb", "TERM=dumb", "reelbox: this terminal (TERM=dumb) cannot show a full screen;"},
      {"TERM unset", "-u TERM", "reelbox: a terminal without TERM set cannot show a full screen;"},
      // The entry of dumb under a name of its own: a terminal that its entry says cannot
      // place the cursor, whatever it is called.
      {"a terminfo entry without cursor addressing", "TERMINFO=terminfo TERM=glass",
       "reelbox: this terminal (TERM=glass) cannot show a full screen;"},
  };
  const std::filesystem::path dumb = "/lib/terminfo/d/dumb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (std::string(c.setting).find("TERMINFO") != std::string::npos) {
      if (!std::filesystem::is_regular_file(dumb)) {
        std::cerr << "skipped: no terminfo entry " << dumb << " (Debian: ncurses-base)\n";
        continue;
      }
      std::filesystem::create_directories(dir_ / "terminfo" / "g");
      std::filesystem::copy_file(dumb, dir_ / "terminfo" / "g" / "glass");
    }
    RecordOutput();
    tmux_->Run(std::string("env ") + c.setting + " '" + ProgramPath() + "'; echo status=$?");
    ASSERT_TRUE(tmux_->WaitForText("status=1")) << tmux_->Dump();
    const Rows rows = tmux_->Screen();
    const auto told = std::find(rows.begin(), rows.end(), c.told);
    ASSERT_NE(told, rows.end()) << tmux_->Dump();
    ASSERT_NE(told + 1, rows.end());
    EXPECT_EQ(told[1],
              "run reelbox in a terminal such as xterm, or set TERM to the type of this one");
    ExpectTerminalGivenBack(1);
    // Not even the alternate screen was asked for.
    const std::string bytes = Recorded("status=1");
    EXPECT_NE(bytes.find("cannot show a full screen"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << bytes;
  }
}

TEST_F(TerminalsJourney, TheCLocaleGetsAsciiAndTheLineDrawingSet) {
  RecordOutput();
  StartToMenu({"LANG=C"});
  const Cells cells = tmux_->Cells();
  Rows seen = SeenRows(cells, 0, 25);
  ASSERT_EQ(seen[2].size(), 76u) << tmux_->Dump();
  seen[2].replace(68, 8, "hh:mm:ss");  // the time of day
  const std::string rule = Times(80, "─");
  const std::string menu_rule = Times(36, "─");
  const Rows expected = {
      "                          >>  R E E L - B O X  <<",
      rule,
      "Current file: VIDEO1.DAT     Current mode: MAIN       Current time: hh:mm:ss",
      rule,
      "",
      "",
      "                     ┌" + menu_rule + "┐",
      "                     │             Main Menu              │",
      "                     ├" + menu_rule + "┤",
      "                     │  1  - ADD to Database              │",
      "                     │  2  - SEARCH/VIEW/EDIT Database    │",
      "                     │  3  - PRINT Database               │",
      "                     │  4  - LOAD Database File           │",
      "                     │  5  - CREATE new data-file         │",
      "                     │  6  - SHELL to DOS                 │",
      "                     │  7  - Instructions                 │",
      "                     │  8  - QUIT                         │",
      "                     └" + Times(6, "─") + "^ v + [ENTER] to Select" + Times(7, "─") + "┘",
      "",
      "",
      "",
      "",
      "",
      rule,
      "",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(seen[r], expected[r]) << "row " << r + 1;
  }
  // Frames and rules from the line-drawing set, text in ASCII; the menu's shadow of full
  // blocks as blanks in reverse video, still black.
  EXPECT_TRUE(cells[6][21].line_drawing);
  EXPECT_EQ(cells[6][21].glyph, "l");
  EXPECT_FALSE(cells[9][30].line_drawing);
  EXPECT_TRUE(cells[8][59].reverse);
  EXPECT_EQ(cells[8][59].fore, 0);
  EXPECT_EQ(cells[9][30].fore, 15);  // the colours are kept
  EXPECT_EQ(cells[9][30].back, 4);

  QuitFromMenu();
  const std::string bytes = Recorded("status=0");
  EXPECT_NE(bytes.find("\x1b(0"), std::string::npos);
  const auto high = std::find_if(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) > 127; });
  EXPECT_EQ(high, bytes.end()) << "a byte above 127 at " << (high - bytes.begin()) << " of "
                               << bytes.size();
}

TEST_F(TerminalsJourney, ALocaleOfOneByteACharacterShowsAndReadsItsOwnLetters) {
  // A terminal of ISO 8859-1, as `xterm -en ISO-8859-1` makes one: luit stands between the
  // program and the pane, turning its bytes into the pane's UTF-8 and the keys typed into
  // ISO 8859-1. The locale's name tells the character set, installed or not.
  if (std::system("command -v luit >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "luit is not installed (Debian: x11-utils, which scripts/setup.sh "
                    "installs): it makes a terminal of ISO 8859-1 of the pane";
  }
  // "Amélie ç ß £ ±" and an α, which ISO 8859-1 lacks.
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << SlotBytes(
      {"Am\x82lie \x87 \xE1 \x9C \xF1\xE0", "Audrey Tautou", "2001", "DVD", "PG", "9"});
  StartToMenu({"LANG=fr_FR.ISO-8859-1 luit -encoding ISO-8859-1 --"});
  tmux_->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
  // "Café §" typed, then a letter that code page 437 lacks (the Icelandic thorn), refused.
  tmux_->Type("Café §Þ!");
  ASSERT_TRUE(tmux_->WaitForRow(9, "Title         : Café §!")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Actors        :")) << tmux_->Dump();
  for (int k = 0; k < 5; ++k) tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText(" 2  Records")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit Adding? (Y/n)")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  // é and § are kept as code page 437 holds them.
  const std::string file = FileBytes(dir_ / "VIDEO1.DAT");
  ASSERT_EQ(file.size(), 720u);
  EXPECT_EQ(file.substr(360, 60), Padded("Caf\x82 \x15!"));

  // Browsed, each record shows the letters the set has, and a stand-in for the α.
  tmux_->Keys({"2", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
  tmux_->Keys({"Enter", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Amélie ç ß £ ±a")) << tmux_->Dump();
  tmux_->Keys({"n"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Café §!")) << tmux_->Dump();
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(TerminalsJourney, NoColorGetsReverseVideoAndBoldAndNoColourSequence) {
  RecordOutput();
  StartToMenu({"NO_COLOR=1"});
  // The menu: its items plain, the highlighted one a bar in reverse video, bold.
  auto highlighted = [&] {
    const Cells cells = tmux_->Cells();
    int item = 0;
    for (int k = 0; k < 8; ++k) {
      const PaneCell& cell = cells[static_cast<std::size_t>(9 + k)][30];
      if (cell.reverse && cell.bold) item = item == 0 ? k + 1 : -1;
      if (cell.reverse != cell.bold) return -2;
    }
    return item;
  };
  auto wait_highlight = [&](int item) {
    for (int i = 0; i < 200 && highlighted() != item; ++i) usleep(20000);
    return highlighted();
  };
  EXPECT_EQ(wait_highlight(1), 1) << tmux_->Dump();
  tmux_->Keys({"Down"});
  EXPECT_EQ(wait_highlight(2), 2) << tmux_->Dump();
  const Cells menu = tmux_->Cells();
  EXPECT_TRUE(menu[0][5].reverse);   // the title bar
  EXPECT_TRUE(menu[24][5].reverse);  // and the status line
  EXPECT_FALSE(menu[5][5].reverse);  // on the screen's plain ground
  EXPECT_TRUE(menu[2][0].bold);      // "Current file:" in white
  EXPECT_FALSE(menu[2][14].bold);    // the name in grey

  // The quit box: its buttons raised (out of its reverse video) until one is pressed in.
  tmux_->Keys({"8", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
  const Cells box = tmux_->Cells();
  EXPECT_TRUE(box[10][25].reverse);
  EXPECT_FALSE(box[13][32].reverse) << tmux_->Dump();  // "[Y]es", raised
  tmux_->SendBytes("\x1b[<0;31;14M");                  // pressed, and held
  ASSERT_TRUE(tmux_->WaitFor([&](const Rows&) { return tmux_->Cells()[13][32].reverse; }))
      << tmux_->Dump();
  tmux_->SendBytes("\x1b[<0;31;14m");
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack();

  const std::string bytes = Recorded("status=0");
  ASSERT_NE(bytes.find("Main Menu"), std::string::npos);
  for (const int parameter : testing::SgrParameters(bytes)) {
    EXPECT_TRUE(parameter == 0 || parameter == 1 || parameter == 5 || parameter == 7)
        << "SGR parameter " << parameter;
  }
}

TEST_F(TerminalsJourney, ALargerWindowShowsTheMenuCentredAndClicksFollowIt) {
  tmux_->Resize(120, 40);
  StartToMenu();
  // 80 x 25 in 120 x 40: seven rows above, twenty columns to the left.
  const Rows seen = tmux_->Screen();
  ASSERT_EQ(seen.size(), 40u);
  for (std::size_t r = 0; r < 7; ++r) EXPECT_EQ(seen[r], "") << "row " << r + 1;
  EXPECT_EQ(seen[7], std::string(20, ' ') + "                          >>  R E E L - B O X  <<");
  EXPECT_EQ(seen[14],
            std::string(20, ' ') + "                     ║             Main Menu              ║");
  EXPECT_EQ(seen[16],
            std::string(20, ' ') + "                     ║  1  - ADD to Database              ║");
  for (std::size_t r = 32; r < 40; ++r) EXPECT_EQ(seen[r], "") << "row " << r + 1;
  const Cells cells = tmux_->Cells();
  EXPECT_EQ(cells[7][20].back, 7);   // the title bar starts at column 21
  EXPECT_EQ(cells[7][19].back, -1);  // the space around is the terminal's own
  EXPECT_EQ(cells[7][100].back, -1);
  EXPECT_EQ(cells[31][99].back, 7);    // the status line ends at column 100 of row 32
  EXPECT_EQ(cells[16][50].back, 4);    // item 1 highlighted
  EXPECT_TRUE(cells[16][80].reverse);  // the shadow, moved with it
  EXPECT_EQ(cells[16][80].fore, 0);

  tmux_->Click(24, 50);  // "8  - QUIT", centred
  ASSERT_TRUE(tmux_->WaitForRow(18, "Quit?")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: QUIT"));
  tmux_->Click(21, 65);  // "[N]o"
  ASSERT_TRUE(tmux_->WaitFor([](const Rows& rows) {
    return rows[9].find("Current mode: MAIN") != std::string::npos &&
           rows[23].find("8  - QUIT") != std::string::npos;
  })) << tmux_->Dump();

  // Resized, it is centred anew.
  tmux_->Resize(100, 30);
  ASSERT_TRUE(tmux_->WaitFor([](const Rows& rows) {
    return rows.size() == 30 && rows[2].rfind(std::string(10, ' ') + "   ", 0) == 0 &&
           rows[2].find(">>  R E E L - B O X  <<") == 36;
  })) << tmux_->Dump();
  tmux_->Click(19, 40);  // "8  - QUIT" there
  ASSERT_TRUE(tmux_->WaitForRow(13, "Quit?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack();
}

}  // namespace
}  // namespace reelbox::journey
