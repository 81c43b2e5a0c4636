// The console's screen: the rules of writing text (wrapping, scrolling, print zones,
// colours, the viewport) and the two pages.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/console_fixture.hpp"
#include "console/headless.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"

namespace reelbox {
namespace {

using testing::C;
using testing::ConsoleTest;
using testing::Rows;
using testing::ScreenText;

// --- Writing rules ----------------------------------------------------------------------

TEST_F(ConsoleTest, WritingRules) {
  struct Case {
    const char* name;
    int row, column;                  // where writing starts
    int top, bottom;                  // viewport
    std::vector<std::string> writes;  // a write ending in "\n" is a WriteLine
    int check_first, check_last;
    std::vector<std::string> rows;
    int cursor_row, cursor_column;
  };
  const std::string eighty(80, 'x');
  const Case cases[] = {
      {"plain text", 1, 1, 1, 24, {"abc"}, 1, 1, {"abc"}, 1, 4},
      {"text that does not fit starts a new line",
       1,
       78,
       1,
       24,
       {"abcd"},
       1,
       2,
       {"", "abcd"},
       2,
       5},
      {"text that just fits stays",
       1,
       77,
       1,
       24,
       {"abcd"},
       1,
       2,
       {std::string(76, ' ') + "abcd", ""},
       1,
       81},
      {"longer than a line from column 1 wraps",
       1,
       1,
       1,
       24,
       {std::string(85, 'y')},
       1,
       2,
       {std::string(80, 'y'), "yyyyy"},
       2,
       6},
      {"column 80 leaves the cursor past the end",
       1,
       80,
       1,
       24,
       {"x"},
       1,
       2,
       {std::string(79, ' ') + "x", ""},
       1,
       81},
      {"only the next text moves on",
       1,
       80,
       1,
       24,
       {"x", "y"},
       1,
       2,
       {std::string(79, ' ') + "x", "y"},
       2,
       2},
      {"a line end past the end is one line end",
       2,
       1,
       1,
       24,
       {eighty, "\n", "z"},
       2,
       4,
       {eighty, "z", "top"},
       3,
       2},
      {"row 25 filled without scrolling", 25, 1, 1, 25, {eighty}, 24, 25, {"", eighty}, 25, 81},
      {"row 25 below the viewport filled", 25, 1, 1, 24, {eighty}, 24, 25, {"", eighty}, 25, 81},
      {"line end on the last row scrolls the viewport only",
       5,
       1,
       5,
       7,
       {"five\n", "six\n", "seven\n"},
       4,
       8,
       {"top", "six", "seven", "", "under"},
       7,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedConsole h;
    Console& con = h.console;
    con.ResetViewport();
    con.MoveCursor(4, 1);
    con.WriteText("top");
    con.MoveCursor(8, 1);
    con.WriteText("under");
    con.SetViewport(c.top, c.bottom);
    con.MoveCursor(c.row, c.column);
    for (const std::string& w : c.writes) {
      if (!w.empty() && w.back() == '\n') {
        con.WriteLine(std::string_view(w).substr(0, w.size() - 1));
      } else {
        con.WriteText(w);
      }
    }
    EXPECT_EQ(ScreenText(con.PageCells(0), c.check_first, c.check_last), Rows(c.rows));
    EXPECT_EQ(con.CursorRow(), c.cursor_row);
    EXPECT_EQ(con.CursorColumn(), c.cursor_column);
  }
}

TEST_F(ConsoleTest, ScrollingBlanksTheNewRowInTheCurrentColours) {
  con_.SetViewport(5, 6);
  con_.SetColour(14, 1);
  con_.WriteLine("a");
  con_.WriteLine("b");  // scrolls: the new row 6 is blank in 14 on 1
  con_.SetColour(7, 4);
  con_.WriteText("c");
  con_.WriteLine();  // scrolls again: row 6 blank in 7 on 4
  EXPECT_EQ(Text(4, 7), Rows({"", "c", "", ""}));
  EXPECT_EQ(con_.CellAt(0, 5, 1), (Cell{'c', MakeAttr(7, 4)}));
  EXPECT_EQ(con_.CellAt(0, 5, 50), (Cell{' ', MakeAttr(14, 1)}));
  EXPECT_EQ(con_.CellAt(0, 6, 50), (Cell{' ', MakeAttr(7, 4)}));
  EXPECT_EQ(con_.CellAt(0, 7, 1), (Cell{' ', MakeAttr(7, 0)}));
}

TEST_F(ConsoleTest, PrintZones) {
  struct Case {
    int from;
    int row, column;
  };
  // Zones start at 1, 15, 29, 43, 57; from the last zone that fits there is a line end.
  const Case cases[] = {{1, 3, 15},  {2, 3, 15}, {14, 3, 15}, {15, 3, 29}, {30, 3, 43},
                        {56, 3, 57}, {57, 4, 1}, {70, 4, 1},  {80, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    con_.MoveCursor(3, c.from);
    con_.NextZone();
    EXPECT_EQ(con_.CursorRow(), c.row);
    EXPECT_EQ(con_.CursorColumn(), c.column);
  }
}

TEST_F(ConsoleTest, NextZoneWritesBlanks) {
  con_.MoveCursor(2, 1);
  con_.WriteText(std::string(20, '#'));
  con_.MoveCursor(2, 1);
  con_.WriteText("Title");
  con_.NextZone();
  con_.WriteText(": ");
  EXPECT_EQ(Text(2, 2), "Title         : ####");
}

TEST_F(ConsoleTest, ClearViewportUsesTheColoursAndHomesTheCursor) {
  con_.SetColour(13, 1);
  con_.SetViewport(5, 23);
  con_.MoveCursor(10, 10);
  con_.ClearViewport();
  EXPECT_EQ(con_.CellAt(0, 5, 1).attr, MakeAttr(13, 1));
  EXPECT_EQ(con_.CellAt(0, 23, 80).attr, MakeAttr(13, 1));
  EXPECT_EQ(con_.CellAt(0, 4, 1).attr, MakeAttr(7, 0));
  EXPECT_EQ(con_.CellAt(0, 24, 1).attr, MakeAttr(7, 0));
  EXPECT_EQ(con_.CursorRow(), 5);
  EXPECT_EQ(con_.CursorColumn(), 1);
}

TEST_F(ConsoleTest, ColoursMayBeOmittedAndBlinkAndBackgroundsAbove7) {
  con_.SetColour(14, 4);
  con_.SetColour(std::nullopt, 1);
  EXPECT_EQ(con_.ForeColour(), 14);
  con_.SetColour(20);
  EXPECT_EQ(con_.BackColour(), 1);
  con_.WriteText("b");
  EXPECT_EQ(con_.CellAt(0, 1, 1).attr, MakeAttr(20, 1));
  EXPECT_TRUE(AttrBlink(con_.CellAt(0, 1, 1).attr));
  con_.SetColour(7, 8);
  con_.WriteText("c");
  EXPECT_EQ(AttrBack(con_.CellAt(0, 1, 2).attr), 0);
}

TEST_F(ConsoleTest, ArgumentsOutOfRangeAreProgrammingErrors) {
  // A logic error, never a platform error that an activity's file-error trap would take.
  EXPECT_THROW(con_.MoveCursor(26, 1), std::logic_error);
  EXPECT_THROW(con_.MoveCursor(1, 81), std::logic_error);
  EXPECT_THROW(con_.SetColour(32), std::logic_error);
  EXPECT_THROW(con_.SetColour(std::nullopt, 16), std::logic_error);
  EXPECT_THROW(con_.SetViewport(10, 5), std::logic_error);
  EXPECT_THROW(con_.SetPages(2, 0), std::logic_error);
  EXPECT_THROW(con_.CopyPage(0, 2), std::logic_error);
  EXPECT_NO_THROW(con_.MoveCursor(25, std::nullopt));  // row 25 is always allowed
}

TEST_F(ConsoleTest, MoveCursorCoordinatesMayBeOmitted) {
  con_.MoveCursor(7, 9);
  con_.MoveCursor(std::nullopt, 30);
  EXPECT_EQ(con_.CursorRow(), 7);
  con_.MoveCursor(12);
  EXPECT_EQ(con_.CursorColumn(), 30);
  EXPECT_EQ(con_.CursorRow(), 12);
}

// --- Pages ------------------------------------------------------------------------------

TEST_F(ConsoleTest, PagesKeepTheirContentsAndCursors) {
  con_.MoveCursor(3, 3);
  con_.WriteText("zero");
  con_.SetPages(1, 0);
  con_.MoveCursor(9, 9);
  con_.WriteText("one");
  EXPECT_EQ(ScreenText(con_.PageCells(1), 9, 9), "        one");
  EXPECT_EQ(Text(3, 3), "  zero");
  con_.SetPages(0, 0);
  EXPECT_EQ(con_.CursorRow(), 3);
  EXPECT_EQ(con_.CursorColumn(), 7);
  con_.CopyPage(0, 1);
  EXPECT_EQ(con_.PageCells(1), con_.PageCells(0));
}

TEST_F(ConsoleTest, APageChangeSetsTheViewportToRows1To24) {
  con_.SetViewport(5, 23);
  con_.SetPages(0, 0);  // the same pair: nothing changes
  EXPECT_EQ(con_.ViewportTop(), 5);
  con_.SetPages(1, 0);
  EXPECT_EQ(con_.ViewportTop(), 1);
  EXPECT_EQ(con_.ViewportBottom(), 24);
  con_.SetViewport(5, 23);
  con_.SetPages(1, 1);
  EXPECT_EQ(con_.ViewportBottom(), 24);
}

TEST_F(ConsoleTest, OutputIsShownWhenTheProgramWaits) {
  term_.Type("k");
  con_.WriteText("hello");
  const int shows = term_.ShowCount();
  EXPECT_EQ(ScreenText(term_.Shown(), 1, 1), "");
  EXPECT_EQ(con_.WaitKey(), C('k'));
  EXPECT_EQ(ScreenText(term_.Shown(), 1, 1), "hello");
  EXPECT_GT(term_.ShowCount(), shows);
}

TEST_F(ConsoleTest, ThePageShownIsTheVisibleOne) {
  con_.SetPages(1, 0);
  con_.WriteText("hidden");
  term_.Type("ab");
  con_.WaitKey();
  EXPECT_EQ(ScreenText(term_.Shown(), 1, 1), "");
  con_.SetPages(1, 1);
  con_.WaitKey();
  EXPECT_EQ(ScreenText(term_.Shown(), 1, 1), "hidden");
}

}  // namespace
}  // namespace reelbox
