#include "widgets/line_editor.hpp"

#include <gtest/gtest.h>

#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;
using testing::ScreenText;

/// A record on display as the browser shows it, rows 10 to 15.
void ShowOldRecord(ProgramHarness& p) {
  Console& con = p.console();
  con.SetViewport(5, 23);
  con.SetColour(7, 0);
  con.ClearViewport();
  const char* const old[] = {
      "Old title that is twenty", "Old actors", "1980", "VHS", "PG", "12.50"};
  for (int i = 0; i < 6; ++i) {
    con.WriteAt(10 + i, 1, p.state.FieldLabels[static_cast<std::size_t>(i + 1)]);
    con.WriteAt(10 + i, 13, " :  ");
    con.WriteAt(10 + i, 17, old[i]);
  }
}

TEST(LineEditor, Keys) {
  struct Case {
    const char* name;
    int limit;
    std::vector<Key> keys;
    std::string typed;  // the text read
    std::string row;    // the row afterwards, from column 17
    int beeps;
    int high_tones;
  };
  auto text = [](std::string_view s) {
    std::vector<Key> keys;
    for (char c : s) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    return keys;
  };
  auto then = [](std::vector<Key> a, std::vector<Key> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string sixty(60, 'a');
  const Case cases[] = {
      {"60 characters are accepted", 78, then(text(sixty), {keys::kEnter}), sixty, sixty, 0, 0},
      {"the 61st starts the field again", 78, then(text(sixty + "b" + "new"), {keys::kEnter}),
       "new", "new", 1, 0},
      {"7 in the Value", 25, then(text("1234567"), {keys::kEnter}), "1234567", "1234567", 0, 0},
      {"8 in the Value starts it again", 25,
       then(text("12345678"
                 "9"),
            {keys::kEnter}),
       "9", "9", 1, 0},
      {"Enter alone: a high tone, nothing typed, the old value stays",
       78,
       {keys::kEnter},
       "",
       "Old",
       0,
       1},
      {"Backspace drops the last character", 78, then(text("abc\b"), {keys::kEnter}), "ab", "ab", 0,
       0},
      {"Backspace at the start blanks the first old character only", 78,
       then(text("\b"), {keys::kEnter}), "", " ld", 0, 1},
      {"Tab starts the field again without a beep", 78, then(text("abc\tx"), {keys::kEnter}), "x",
       "x", 0, 0},
      {"an arrow key is refused; old characters stay until typed over", 78,
       then(text("ab"), {keys::kLeft, keys::kHome, keys::kF2, keys::kEnter}), "ab", "abd", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    Console& con = p.console();
    con.SetViewport(5, 23);
    con.SetColour(7, 0);
    con.WriteAt(10, 17, "Old");
    for (Key k : c.keys) p.terminal().Press(k);
    const LineEdit edit = LineEditor(con, 10, 17, c.limit);
    EXPECT_EQ(edit.text, c.typed);
    std::string row = ScreenText(con.PageCells(0), 10, 10);
    EXPECT_EQ(row.size() >= 16 ? row.substr(16) : "", c.row);
    EXPECT_EQ(p.terminal().BellCount(), c.beeps);
    EXPECT_EQ(p.terminal().Tones().size(), static_cast<std::size_t>(c.high_tones));
    if (c.high_tones) {
      EXPECT_EQ(p.terminal().Tones()[0].hertz, 1400);
    }
    EXPECT_FALSE(con.CursorVisible());
    EXPECT_FALSE(edit.aborted);
  }
}

TEST(LineEditor, OverflowBlanksTheFieldArea) {
  ProgramHarness p;
  Console& con = p.console();
  con.SetViewport(5, 23);
  con.WriteAt(15, 1, std::string(80, '#'));
  p.terminal().Type("12345678").Then([&] {
    EXPECT_EQ(ScreenText(con.PageCells(0), 15, 15),
              std::string(16, '#') + std::string(8, ' ') + std::string(56, '#'));
    EXPECT_TRUE(con.CursorVisible());
    EXPECT_EQ(con.CursorColumn(), 17);
  });
  p.terminal().Press(keys::kEnter);
  LineEditor(con, 15, 17, 25);
  EXPECT_EQ(p.terminal().BellCount(), 1);
}

TEST(RecordEditor, FieldsAfterTheEdit) {
  ProgramHarness p;
  ShowOldRecord(p);
  // Title retyped shorter, Actors left, Year retyped, the rest left.
  p.terminal().Type("New\r\r1999\r\r\r\r").Then([&] {
    EXPECT_EQ(p.Message().text, "Save Edited Record?");
  });
  p.terminal().Type("y");
  const RecordEdit edit = RecordEditor(p.console());
  // The rest of an old value that was retyped is gone; fields left keep their old text.
  EXPECT_EQ(p.Screen(10, 15), testing::Rows({"Title        :  New", "Actors       :  Old actors",
                                             "Release Year :  1999", "Format       :  VHS",
                                             "Rating       :  PG", "Value        :  12.50"}));
  EXPECT_TRUE(edit.saved);
  EXPECT_EQ(edit.EditedFields[1], "New");
  EXPECT_EQ(edit.EditedFields[2], "");
  EXPECT_EQ(edit.EditedFields[3], "1999");
  EXPECT_EQ(edit.EditedFields[6], "");
  EXPECT_EQ(p.Screen(17, 18),
            "Enter new data, Press [ENTER] to move to next field / [ESC] to Abort\n");
  EXPECT_EQ(p.console().CellAt(0, 17, 1).attr, MakeAttr(12, 0));
  EXPECT_EQ(p.console().CellAt(0, 10, 17).attr, MakeAttr(11, 0));  // typed text in light cyan
}

TEST(RecordEditor, EscInTheThirdFieldAnswersNoAtOnce) {
  ProgramHarness p;
  ShowOldRecord(p);
  p.terminal().Type("one\rtwo\rthr\x1b");
  const RecordEdit aborted = RecordEditor(p.console());
  EXPECT_FALSE(aborted.saved);
  EXPECT_TRUE(p.terminal().Tones().empty());  // no question was asked
  // The next edit starts with all six fields empty.
  p.terminal().Type("\r\r\r\r\r\rn");
  const RecordEdit next = RecordEditor(p.console());
  EXPECT_FALSE(next.saved);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(next.EditedFields[static_cast<std::size_t>(i)], "") << i;
}

}  // namespace
}  // namespace reelbox
