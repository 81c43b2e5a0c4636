#include "widgets/message_box.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;
using testing::ScreenText;

const std::map<std::uint8_t, char> kLegend = {
    {MakeAttr(7, 1), '.'},   // the screen under the box
    {MakeAttr(15, 3), 'T'},  // box and text, white on cyan
    {MakeAttr(14, 4), 'R'},  // box and text, yellow on red
    {MakeAttr(0, 3), 'S'},   // shadow on cyan
    {MakeAttr(0, 4), 's'},   // shadow on red
    {MakeAttr(7, 0), 'k'},   // raised caption: grey on (8 shown as) black
    {MakeAttr(8, 3), 'd'},   // raised button's half-block shadow on cyan
    {MakeAttr(8, 4), 'D'},   // ... on red
    {MakeAttr(14, 7), 'P'},  // pushed-in caption
};

/// The message box with `text` on its second row in white on cyan, with [Y]es and [N]o
/// (`kind` 1) or OK? (`kind` 0); the answer as its letter, "Y" or "N".
std::string Ask(ProgramHarness& p, const std::string& text, int kind) {
  const Answer answer =
      ShowMessage(p.console(), text, 15, 3, kind == 1 ? Buttons::kYesNo : Buttons::kOk);
  return answer == Answer::kYes ? "Y" : "N";
}

void PlainScreen(Console& con) {
  con.SetColour(7, 1);
  con.ResetViewport();
  con.ClearViewport();
}

const std::string kQuitBox = Rows({
    "                   ┌───────────────────────────────────────┐",
    "                   │                                       │██",
    "                   │                 Quit?                 │██",
    "                   │                                       │██",
    "                   │                                       │██",
    "                   │         ◄ [Y]es ►▄   ◄ [N]o ►▄        │██",
    "                   └──────────▀▀▀▀▀▀▀▀▀────▀▀▀▀▀▀▀▀────────┘██",
    "                     █████████████████████████████████████████",
});
const std::string kQuitBoxColours = Rows({
    "...................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT....................",
    "...................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTSS..................",
    "...................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTSS..................",
    "...................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTSS..................",
    "...................TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTSS..................",
    "...................TTTTTTTTTTkkkkkkkkkdTTTkkkkkkkkdTTTTTTTTTSS..................",
    "...................TTTTTTTTTTTdddddddddTTTTddddddddTTTTTTTTTSS..................",
    ".....................SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS..................",
});

TEST(MessageBox, QuitBox) {
  ProgramHarness p;
  PlainScreen(p.console());
  const CellGrid before = p.console().PageCells(0);
  bool seen = false;
  p.terminal().Then([&] {
    seen = true;
    EXPECT_EQ(p.Screen(9, 16), kQuitBox);
    EXPECT_EQ(ColourText(p.Visible(), kLegend, 9, 16), kQuitBoxColours);
    EXPECT_EQ(p.Screen(17, 17), "");
  });
  p.terminal().Type("n");
  const std::string answer = Ask(p, "Quit?", 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(answer, "N");
  // The box is gone and the screen under it is as it was.
  EXPECT_EQ(p.console().PageCells(0), before);
  EXPECT_EQ(p.console().VisiblePage(), 0);
  EXPECT_EQ(p.console().ActivePage(), 0);
  EXPECT_EQ(p.console().ViewportBottom(), 24);
  EXPECT_EQ(p.console().ForeColour(), 7);
  EXPECT_EQ(p.console().BackColour(), 8);
  EXPECT_TRUE(p.console().PointerShown());
  ASSERT_FALSE(p.terminal().Tones().empty());
  EXPECT_EQ(p.terminal().Tones()[0].hertz, 150);
  EXPECT_EQ(p.terminal().Tones()[0].duration, std::chrono::milliseconds(55));
}

TEST(MessageBox, OkBoxWithAndWithoutShadow) {
  const std::string box = Rows({
      "                   ┌───────────────────────────────────────┐",
      "                   │                                       │",
      "                   │         Error! File Corrupted         │",
      "                   │                                       │",
      "                   │                                       │",
      "                   │                ◄ OK? ►▄               │",
      "                   └─────────────────▀▀▀▀▀▀▀───────────────┘",
  });
  const std::string colours = Rows({
      "...................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRkkkkkkkDRRRRRRRRRRRRRRRR....................",
      "...................RRRRRRRRRRRRRRRRRRDDDDDDDRRRRRRRRRRRRRRRR....................",
  });
  for (int no_shadow : {0, 1}) {
    SCOPED_TRACE(no_shadow);
    ProgramHarness p;
    PlainScreen(p.console());
    const CellGrid before = p.console().PageCells(0);
    p.terminal().Then([&] {
      if (no_shadow) {
        EXPECT_EQ(p.Screen(9, 17), box + "\n\n");
        EXPECT_EQ(ColourText(p.Visible(), kLegend, 9, 15), colours);
      } else {
        EXPECT_EQ(p.Screen(9, 16),
                  Rows({
                      "                   ┌───────────────────────────────────────┐",
                      "                   │                                       │██",
                      "                   │         Error! File Corrupted         │██",
                      "                   │                                       │██",
                      "                   │                                       │██",
                      "                   │                ◄ OK? ►▄               │██",
                      "                   └─────────────────▀▀▀▀▀▀▀───────────────┘██",
                      "                     █████████████████████████████████████████",
                  }));
        EXPECT_EQ(p.Visible()[CellIndex(16, 22)].attr, MakeAttr(0, 4));
      }
    });
    p.terminal().Press(keys::kEnter);
    const Answer answer = MessageBox(p.console(), {.lines = OneLine("Error! File Corrupted"),
                                                   .fore = 14,
                                                   .back = 4,
                                                   .buttons = Buttons::kOk,
                                                   .shadow = no_shadow == 0});
    EXPECT_EQ(answer, Answer::kYes);
    EXPECT_EQ(p.console().PageCells(0), before);
  }
}

TEST(MessageBox, KeyAnswers) {
  struct Case {
    int kind;
    std::vector<Key> keys;
    const char* answer;
  };
  auto k = [](char c) { return Key::Char(static_cast<std::uint8_t>(c)); };
  const Case cases[] = {
      {1, {k('Y')}, "Y"},
      {1, {k('y')}, "Y"},
      {1, {keys::kEnter}, "Y"},
      {1, {k('N')}, "N"},
      {1, {k('n')}, "N"},
      {1, {k('q'), keys::kEsc, keys::kUp, keys::kF10, k(' '), k('1'), k('n')}, "N"},
      {0, {k('Y')}, "Y"},
      {0, {k('n')}, "Y"},
      {0, {keys::kEnter}, "Y"},
      {0, {keys::kEsc, k('x'), k('N')}, "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    ProgramHarness p;
    p.terminal().KeepHistory(true);
    for (Key key : c.keys) p.terminal().Press(key);
    EXPECT_EQ(Ask(p, "Question?", c.kind), c.answer);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    // The button answered was shown pushed in (moved one column right) before the box closed.
    const int column = c.kind == 0 ? 38 : std::string(c.answer) == "Y" ? 31 : 44;
    bool pushed = false;
    for (const CellGrid& shown : p.terminal().History()) {
      if (shown[CellIndex(14, column)].ch == 17 &&
          shown[CellIndex(14, column)].attr == MakeAttr(14, 7)) {
        pushed = true;
      }
    }
    EXPECT_TRUE(pushed);
  }
}

TEST(MessageBox, ClickAnswers) {
  struct Case {
    int kind;
    int column;
    const char* answer;  // "" when the click is beside the buttons
  };
  const Case cases[] = {
      {1, 30, "Y"}, {1, 38, "Y"}, {1, 29, ""}, {1, 39, ""},  // [Y]es: columns 30 to 38
      {1, 43, "N"}, {1, 50, "N"}, {1, 42, ""}, {1, 51, ""},  // [N]o: columns 43 to 50
      {0, 37, "Y"}, {0, 43, "Y"}, {0, 36, ""}, {0, 44, ""},  // OK?: columns 37 to 43
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " column " + std::to_string(c.column));
    ProgramHarness p;
    p.terminal().Click(14, c.column);
    if (std::string(c.answer).empty()) {
      // A press on the button row beside the buttons stops the keys until a button is clicked.
      p.terminal().Type("yn").Then([&] { EXPECT_EQ(p.console().VisiblePage(), 1); });
      p.terminal().Click(14, c.kind == 1 ? 44 : 40);
      p.LeavesKeysOnPurpose();  // the box takes neither key: they stay in the input
    }
    EXPECT_EQ(Ask(p, "Question?", c.kind),
              std::string(c.answer).empty() ? (c.kind == 1 ? "N" : "Y") : c.answer);
  }
}

TEST(MessageBox, AKeyThatIsNoAnswerIsNotTakenForOneByAPressBesideTheButtons) {
  // "q" comes, and in the same moment the left button goes down beside the buttons: the
  // box then waits for a button, as after any press on the button row, and never closes
  // with the key as its answer.
  ProgramHarness p;
  p.LeavesKeysOnPurpose();  // while the button row holds the box, the key waits unread
  p.terminal().Settle().Type("q").MousePress(14, 29).MouseRelease(14, 29).Then([&] {
    EXPECT_EQ(p.console().VisiblePage(), 1);  // still open
  });
  p.terminal().Click(14, 44);
  EXPECT_EQ(Ask(p, "Remove Entry?", 1), "N");
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
}

TEST(MessageBox, ClickedButtonStaysPushedInUntilTheMouseButtonIsReleased) {
  ProgramHarness p;
  p.terminal().MousePress(14, 33).Then([&] {
    EXPECT_EQ(p.Visible()[CellIndex(14, 31)].ch, 17);  // moved one column right
    EXPECT_EQ(p.Visible()[CellIndex(14, 31)].attr, MakeAttr(14, 7));
    EXPECT_EQ(p.console().VisiblePage(), 1);  // the box is still open
  });
  p.terminal().MouseRelease(14, 33);
  EXPECT_EQ(Ask(p, "Quit?", 1), "Y");
}

TEST(MessageBox, PressAwayFromTheButtonRowDoesNotBlockKeys) {
  ProgramHarness p;
  p.terminal().Click(12, 33).Type("n");
  EXPECT_EQ(Ask(p, "Quit?", 1), "N");
}

TEST(MessageBox, LinesAreCentredOnTheWholeWidthAndPageLinesUseFourRows) {
  ProgramHarness p;
  PlainScreen(p.console());
  MessageLines lines{};
  lines[1] = "After page is done";
  lines[2] = "Choose [Y]es for next page";
  lines[3] = "and insert new page,";
  lines[4] = "or [N]o to cancel printing";
  p.terminal().Then([&] {
    EXPECT_EQ(p.Screen(10, 13),
              Rows({
                  "                   │          After page is done           │██",
                  "                   │      Choose [Y]es for next page       │██",
                  "                   │         and insert new page,          │██",
                  "                   │      or [N]o to cancel printing       │██",
              }));
  });
  p.terminal().Type("y");
  MessageBox(p.console(),
             {.lines = lines, .bottom = 15, .fore = 15, .back = 3, .buttons = Buttons::kYesNo});
}

TEST(PushButton, RaisedAndPushedIn) {
  ProgramHarness p;
  Console& con = p.console();
  PlainScreen(con);
  PushButton(con, {.row = 17,
                   .column = 1,
                   .caption = "[N]ext",
                   .surface_colour = 0,
                   .face_colour = 1,
                   .text_colour = 7,
                   .shadow_colour = 8});
  EXPECT_EQ(ScreenText(con.PageCells(0), 17, 18), "◄ [N]ext ►▄\n ▀▀▀▀▀▀▀▀▀▀");
  EXPECT_EQ(con.CellAt(0, 17, 1).attr, MakeAttr(7, 1));
  EXPECT_EQ(con.CellAt(0, 17, 11).attr, MakeAttr(8, 0));
  PushButton(con, {.row = 17,
                   .column = 1,
                   .caption = "[N]ext",
                   .surface_colour = 0,
                   .face_colour = 1,
                   .text_colour = 15,
                   .shadow_colour = 8,
                   .pressed = true});
  // The button and its shadow are erased with full blocks in the surface colour.
  EXPECT_EQ(ScreenText(con.PageCells(0), 17, 18), "█◄ [N]ext ►\n ██████████");
  EXPECT_EQ(con.CellAt(0, 17, 1).attr, MakeAttr(0, 1));
  EXPECT_EQ(con.CellAt(0, 17, 2).attr, MakeAttr(15, 1));
  EXPECT_EQ(con.CellAt(0, 18, 5).attr, MakeAttr(0, 1));
}

TEST(DeviceMessageText, MakesWhatTheDeviceSaidFitForTheBox) {
  struct Case {
    const char* name;
    std::string said;
    std::string text;
  };
  const Case cases[] = {
      {"as it is", "lp: Error - no default destination", "lp: Error - no default destination"},
      {"the first line only, without its line end", "first\r\nsecond\n", "first"},
      {"outer blanks go, a tab is a blank", "  \tnot\tready  ", "not ready"},
      {"control characters go", "\x1b[31mred\x1b[0m\a\x7f\xC2\x9B", "[31mred[0m"},
      {"UTF-8 in code page 437", "J\xC3\xBCrgen \xE2\x96\xA0 \xE2\x98\xBA", "J\x81rgen \xFE \x01"},
      {"what the code page lacks, and bytes that are not UTF-8",
       "\xE2\x80\x9cq\xE2\x80\x9d \xFF\xC3", "?q? ??"},
      {"longer than a row of the box: kept whole", std::string(50, 'x'), std::string(50, 'x')},
      {"nothing said", "", ""},
      {"only blanks and controls", " \t\x1b\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceMessageText(c.said), c.text);
  }
}

TEST(WrapToBox, WrapsAtWordsIntoTheColumnsInsideTheFrame) {
  using Rows = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"nothing", "", {}},
      {"one row as it is, its trailing blank too",
       "Error! Printer not ready ",
       {"Error! Printer not ready "}},
      {"exactly 38 columns", std::string(38, 'a'), {std::string(38, 'a')}},
      {"at words",
       "lp: Error - LPDEST environment variable names default destination that does not exist.",
       {"lp: Error - LPDEST environment", "variable names default destination",
        "that does not exist."}},
      {"a word that fills a row exactly", std::string(38, 'a') + " b", {std::string(38, 'a'), "b"}},
      {"a word longer than a row is cut across rows",
       "ab " + std::string(50, 'x') + " cd",
       {"ab", std::string(38, 'x'), std::string(12, 'x') + " cd"}},
      {"blanks in a row count once between words",
       "The printer  test is stopped;   the job waits",
       {"The printer test is stopped; the job", "waits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WrapToBox(c.text), c.rows);
  }
}

TEST(ShowError, PutsWhatTheDeviceSaidOnTheRowsBelowAndGrowsTheBoxForIt) {
  struct Case {
    const char* name;
    std::string said;
    std::vector<std::string> lines;  // rows 10 on, inside the frame, down to the button row
    int bottom;                      // the button row
  };
  std::string many_words = "word";
  for (int k = 1; k < 70; ++k) many_words += " word";
  const std::string seven_words = "word word word word word word word";
  const Case cases[] = {
      {"nothing said: the usual box", "", {"", "Printer error, Please Check", "", ""}, 14},
      {"one row",
       "lp: no such printer",
       {"", "Printer error, Please Check", "lp: no such printer", ""},
       14},
      {"two rows fill the box's free rows",
       "lp: Error - LPDEST environment variable names",
       {"", "Printer error, Please Check", "lp: Error - LPDEST environment", "variable names"},
       14},
      {"three rows: the box grows by one",
       "lp: Error - LPDEST environment variable names default destination that does not exist.",
       {"", "Printer error, Please Check", "lp: Error - LPDEST environment",
        "variable names default destination", "that does not exist."},
       15},
      {"more than the box shows ends in ...",
       many_words,
       {"", "Printer error, Please Check", seven_words, seven_words, seven_words, seven_words,
        seven_words, seven_words, seven_words, seven_words + "..."},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    PlainScreen(p.console());
    p.terminal().Then([&] {
      for (std::size_t k = 0; k < c.lines.size(); ++k) {
        const int row = 10 + static_cast<int>(k);
        SCOPED_TRACE(row);
        EXPECT_EQ(testing::BoxLine(p.Visible(), row).value_or("(no box)"), c.lines[k]);
      }
      EXPECT_NE(p.Screen(c.bottom, c.bottom).find("OK?"), std::string::npos);
      // The frame closes under the button row, the button's shadow on it.
      EXPECT_EQ(p.Screen(c.bottom + 1, c.bottom + 1),
                "                   └─────────────────▀▀▀▀▀▀▀───────────────┘██");
      // Yellow on red, the colours of every error, on every row of the box.
      for (int row = 10; row < c.bottom; ++row) {
        EXPECT_EQ(ColourText(p.Visible(), kLegend, row, row).substr(19, 41), std::string(41, 'R'));
      }
    });
    p.terminal().Press(keys::kEnter);
    ShowError(p.console(), "Printer error, Please Check", c.said);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    // The box is gone, and the screen under it is as it was.
    EXPECT_EQ(p.Screen(9, 22), Rows(std::vector<std::string>(14, "")));
  }
}

TEST(ShowError, CentresEachRowOfWhatTheDeviceSaid) {
  ProgramHarness p;
  PlainScreen(p.console());
  p.terminal().Then([&] {
    EXPECT_EQ(p.Screen(11, 15),
              Rows({"                   │       Error! Printer not ready        │██",
                    "                   │    lp: Error - LPDEST environment     │██",
                    "                   │  variable names default destination   │██",
                    "                   │         that does not exist.          │██",
                    "                   │                ◄ OK? ►▄               │██"}));
  });
  p.terminal().Press(keys::kEnter);
  ShowError(p.console(), "Error! Printer not ready ",
            "lp: Error - LPDEST environment variable names default destination that does not "
            "exist.\nlp: second line");
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
}

}  // namespace
}  // namespace reelbox
