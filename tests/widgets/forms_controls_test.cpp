// The controls on a window of the forms layer: the text box and the file list.
#include <gtest/gtest.h>

#include <fstream>

#include "console/screen_renderer.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"
#include "widgets/forms_test_window.hpp"

namespace reelbox::forms {
namespace {

using testing::ColourText;

TEST(TextBox, Editing) {
  struct Case {
    const char* name;
    const char* start;  // set by the program, so selected whole
    std::vector<Key> keys;
    const char* text;
    int changes;
  };
  auto k = [](char c) { return Key::Char(static_cast<std::uint8_t>(c)); };
  const Case cases[] = {
      {"typing replaces the text set", "*.*", {k('a'), k('b')}, "ab", 2},
      {"Backspace takes the text set", "*.*", {keys::kBackspace}, "", 1},
      {"Del takes the text set", "*.*", {keys::kDel}, "", 1},
      {"End, then typing adds", "ABC", {keys::kEnd, k('D')}, "ABCD", 1},
      {"Right keeps the text", "ABC", {keys::kRight, k('D')}, "ABCD", 1},
      {"Left goes to the start", "ABC", {keys::kLeft, k('x')}, "xABC", 1},
      {"Home, Del", "ABC", {keys::kHome, keys::kDel}, "BC", 1},
      {"End, Backspace", "ABC", {keys::kEnd, keys::kBackspace}, "AB", 1},
      {"Left, Left, Backspace",
       "ABC",
       {keys::kEnd, keys::kLeft, keys::kLeft, keys::kBackspace},
       "BC",
       1},
      {"Backspace at the start", "ABC", {keys::kHome, keys::kBackspace}, "ABC", 0},
      {"Del at the end", "ABC", {keys::kEnd, keys::kDel}, "ABC", 0},
      {"Right stops at the end", "AB", {keys::kEnd, keys::kRight, keys::kRight, k('!')}, "AB!", 1},
      {"other keys do nothing", "AB", {keys::kEnd, keys::kF10, keys::kIns, Key::Char(1)}, "AB", 0},
      {"a long text",
       "",
       {k('1'), k('2'), k('3'), k('4'), k('5'), k('6'), k('7'), k('8'), k('9'), k('0'), k('1'),
        k('2'), k('3'), k('4'), k('5'), k('6'), k('7'), k('8'), k('9'), k('0'), k('X')},
       "12345678901234567890X",
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    TextBox& box = w.Load().Get<TextBox>("Name");
    box.SetText(c.start);
    int changes = 0;
    box.on_change = [&] { ++changes; };
    for (Key key : c.keys) box.KeyDown(key);
    EXPECT_EQ(box.Text(), c.text);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST(TextBox, ChangeAndKeyPressEvents) {
  Window w;
  TextBox& box = w.Load().Get<TextBox>("Name");
  std::vector<std::string> changes;  // the text as the change event sees it
  box.on_change = [&] { changes.push_back(box.Text()); };
  box.SetText("start");  // the same text: no change
  box.SetText("*.*");
  box.on_key_press = [](int& KeyAscii) {
    if (KeyAscii == '#') KeyAscii = 0;  // dropped
    if (KeyAscii >= 'a' && KeyAscii <= 'z') KeyAscii -= 32;
  };
  for (char c : std::string("a#b")) box.KeyDown(Key::Char(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(changes, (std::vector<std::string>{"*.*", "A", "AB"}));
}

TEST(TextBox, ALongTextScrollsWithTheCursor) {
  Window w;
  Form& form = w.Load();
  TextBox& box = form.Get<TextBox>("Name");  // a field of 18 columns, screen columns 5 to 22
  w.p.terminal().Type(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).Then([&] {
    const std::string shown = "║  │JKLMNOPQRSTUVWXYZ │";
    EXPECT_EQ(w.p.Screen(4, 4).substr(0, shown.size()), shown);
    EXPECT_EQ(w.p.terminal().ShownCursor().column, 22);
  });
  w.p.terminal().Press(keys::kHome).Then([&] {
    const std::string shown = "║  │ABCDEFGHIJKLMNOPQR│";
    EXPECT_EQ(w.p.Screen(4, 4).substr(0, shown.size()), shown);
    EXPECT_EQ(w.p.terminal().ShownCursor().column, 5);
  });
  w.p.terminal().Press(keys::kEnter);
  form.Show();
  EXPECT_EQ(box.Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(TextBox, ATextSetByTheProgramIsShownFromItsFirstCharacter) {
  struct Case {
    const char* name;
    std::string typed;   // typed into the box first ("" for none)
    std::string before;  // then set by the program ("" for none)
    std::string text;    // then set by the program
    std::string shown;   // what the field of 18 columns shows
    int cursor;          // the cursor's column
  };
  const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.DAT";
  const Case cases[] = {
      {"a short name after a long one typed", long_name, "", "B.DAT", "B.DAT", 10},
      {"a shorter name after a long one typed", long_name, "", "CDEFGHIJ.DAT", "CDEFGHIJ.DAT", 17},
      {"a short name after a long one set", "", long_name, "B.DAT", "B.DAT", 10},
      {"a long name set", "", "", long_name, "ABCDEFGHIJKLMNOPQR", 22},
      {"a long name set after it was typed", long_name, "", long_name, "ABCDEFGHIJKLMNOPQR", 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    Form& form = w.Load();
    TextBox& box = form.Get<TextBox>("Name");  // a field of 18 columns, screen columns 5 to 22
    // Cancel sets the texts, from a handler as the file dialog does.
    form.Get<CommandButton>("Cancel").on_click = [&] {
      if (!c.before.empty()) box.SetText(c.before);
      box.SetText(c.text);
    };
    if (!c.typed.empty()) w.p.terminal().Type(c.typed);
    w.p.terminal().Press(keys::kEsc).Then([&] {
      EXPECT_EQ(testing::CellsText(w.p.Visible(), 4, 5, 18),
                c.shown + std::string(18 - c.shown.size(), ' '));
      EXPECT_EQ(w.p.terminal().ShownCursor().column, c.cursor);
    });
    // The text stays selected whole: typing replaces it.
    w.p.terminal().Type("X").Then([&] {
      EXPECT_EQ(box.Text(), "X");
      EXPECT_EQ(testing::CellsText(w.p.Visible(), 4, 5, 18), "X                 ");
    });
    w.p.terminal().Press(keys::kEnter);
    form.Show();
  }
}

// Without colours a light background shows in reverse video, and the window is drawn on one:
// the entries of a list then stand plain, and its highlight is a bar in reverse video, bold
// while the list has the focus and still there when it has not (both highlights would
// otherwise vanish into the window, or show as the one plain bar).
TEST(FileList, WithoutColoursTheHighlightIsTheBarInReverseVideo) {
  Window w;
  w.p.terminal().SetShowsColours(false);
  std::ofstream("A.DAT").put('x');
  std::ofstream("B.DAT").put('x');
  Form& form = w.Load();
  form.Get<FileListBox>("Files").SetPattern("*.*");
  auto look = [&](int row) {
    return MonochromeLookOf(w.p.Visible()[CellIndex(row, 5)].attr, false);
  };
  // The file list's entries stand on rows 7 and 8, from column 5.
  w.p.terminal().Press(keys::kTab).Press(keys::kDown).Then([&] {
    EXPECT_EQ(w.FocusName(), "Files");
    EXPECT_TRUE(look(7).reverse);
    EXPECT_TRUE(look(7).bold);
    EXPECT_FALSE(look(8).reverse);
    EXPECT_FALSE(look(8).blank);
  });
  w.p.terminal().Press(keys::kTab).Then([&] {
    EXPECT_EQ(w.FocusName(), "OK");
    EXPECT_TRUE(look(7).reverse);
    EXPECT_FALSE(look(7).bold);
    EXPECT_FALSE(look(8).reverse);
  });
  w.p.terminal().Press(keys::kEsc);
  form.Show();
}

TEST(FileList, ShowsItHasTheFocusWithNoFileSelected) {
  Window w;
  std::ofstream("A.DAT").put('x');
  Form& form = w.Load();
  form.Get<FileListBox>("Files").SetPattern("*.*");
  // The file list's first entry stands on row 7, from column 5.
  w.p.terminal().Press(keys::kTab).Then([&] {
    EXPECT_EQ(w.FocusName(), "Files");
    const CursorState cursor = w.p.terminal().ShownCursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 7);
    EXPECT_EQ(cursor.column, 5);
  });
  // A file selected shows the focus by its highlight.
  w.p.terminal().Press(keys::kDown).Then([&] {
    EXPECT_FALSE(w.p.terminal().ShownCursor().visible);
    EXPECT_EQ(w.p.Visible()[CellIndex(7, 5)].attr, MakeAttr(15, 1));
  });
  w.p.terminal().Press(keys::kTab).Then([&] {
    EXPECT_EQ(w.FocusName(), "OK");
    EXPECT_FALSE(w.p.terminal().ShownCursor().visible);
  });
  w.p.terminal().Press(keys::kEnter);
  form.Show();
}

}  // namespace
}  // namespace reelbox::forms
