// The forms layer's windows: modal show over the backdrop, focus, keys, clicks, the text
// box, the input box and the layer's message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "console/platform_error.hpp"
#include "console/screen_renderer.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/dialogs.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {
namespace {

namespace fs = std::filesystem;
using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;

// Placed at left 0, top 0: a control's inside row r and column c stand on screen row r + 2,
// column c + 2.
const FormTemplate kTestWindow{
    "Test",
    20,
    60,
    {
        {"Title", ControlKind::kLabel, 0, 30, 1, 10, 4, "Hello"},
        {"OK", ControlKind::kCommandButton, 1, 42, 3, 8, 2, "OK"},
        {"Cancel", ControlKind::kCommandButton, 5, 42, 3, 8, 3, "Cancel"},
        {"Files", ControlKind::kFileList, 4, 2, 8, 16, 1, "*.*"},
        {"Name", ControlKind::kTextBox, 1, 2, 3, 20, 0, "start"},
    },
    "OK",
    "Cancel",
};

/// A test window over a plain screen, with its events counted.
struct Window {
  Window() : desktop(p.console()) {
    Console& con = p.console();
    con.SetColour(7, 1);
    con.ResetViewport();
    con.ClearViewport();
    con.WriteAt(25, 1, "the screen under the windows");
    con.SetColour(7, 0);
    con.SetCursor(false);
    desktop.TakeBackdrop();
  }
  Form& Load() {
    form = std::make_unique<Form>(desktop, kTestWindow);
    form->Get<CommandButton>("OK").on_click = [this] {
      ++ok;
      form->Unload();
    };
    form->Get<CommandButton>("Cancel").on_click = [this] {
      ++cancel;
      form->Hide();
    };
    FileListBox& files = form->Get<FileListBox>("Files");
    files.on_click = [this, &files] { clicks.push_back(files.FileName()); };
    files.on_double_click = [this, &files] { double_clicks.push_back(files.FileName()); };
    return *form;
  }
  std::string FocusName() const { return form->Focused() ? form->Focused()->Name() : ""; }

  ProgramHarness p;
  Desktop desktop;
  std::unique_ptr<Form> form;
  int ok = 0;
  int cancel = 0;
  std::vector<std::string> clicks;
  std::vector<std::string> double_clicks;
};

TEST(FormsWindow, ShownOverTheScreenWhichComesBackUnchanged) {
  Window w;
  const CellGrid before = w.p.console().PageCells(0);
  Form& form = w.Load();
  bool seen = false;
  w.p.terminal().Then([&] {
    seen = true;
    EXPECT_EQ(w.p.console().VisiblePage(), 1);
    EXPECT_EQ(w.p.Screen(1, 5),
              Rows({
                  "╔══════════════════════════ Test ══════════════════════════╗",
                  "║                              Hello                       ║██",
                  "║  ┌──────────────────┐                    ╔══════╗        ║██",
                  "║  │start             │                    ║  OK  ║        ║██",
                  "║  └──────────────────┘                    ╚══════╝        ║██",
              }));
    EXPECT_EQ(w.p.Screen(21, 22),
              Rows({"  ████████████████████████████████████████████████████████████", ""}));
    EXPECT_EQ(w.p.Screen(25, 25), "the screen under the windows");
    // The focus is on the first control in the tab order that takes it, its text selected.
    const std::map<std::uint8_t, char> legend = {
        {MakeAttr(0, 7), '.'}, {MakeAttr(15, 1), 'F'}, {MakeAttr(0, 3), 'S'}};
    EXPECT_EQ(ColourText(w.p.Visible(), legend, 4, 4).substr(0, 26), "....SSSSSFFFFFFFFFFFFF....");
    EXPECT_TRUE(w.p.terminal().ShownCursor().visible);
    EXPECT_EQ(w.p.terminal().ShownCursor().row, 4);
    EXPECT_EQ(w.p.terminal().ShownCursor().column, 10);
  });
  w.p.terminal().Press(keys::kEnter);
  form.Show();
  EXPECT_TRUE(seen);
  EXPECT_EQ(w.ok, 1);
  EXPECT_EQ(w.p.console().PageCells(0), before);
  EXPECT_EQ(w.p.console().VisiblePage(), 0);
  EXPECT_EQ(w.p.console().ActivePage(), 0);
  EXPECT_EQ(w.p.console().ForeColour(), 7);
  EXPECT_EQ(w.p.console().BackColour(), 0);
  EXPECT_FALSE(w.p.console().CursorVisible());
}

TEST(FormsWindow, WithoutABackdropTheWindowStandsOnAShadedScreen) {
  ProgramHarness p;
  Desktop desktop(p.console());
  Form form(desktop, kTestWindow);
  form.SetLeft(10);
  form.SetTop(2);
  form.Get<CommandButton>("OK").on_click = [&] { form.Unload(); };
  p.terminal().Then([&] {
    EXPECT_EQ(p.Visible()[CellIndex(1, 1)].ch, 176);
    EXPECT_EQ(p.Visible()[CellIndex(3, 11)].ch, 201);  // the frame's corner at left 10, top 2
    EXPECT_EQ(p.Visible()[CellIndex(25, 80)].ch, 176);
  });
  p.terminal().Press(keys::kEnter);
  form.Show();
}

TEST(FormsWindow, KeysAndTheTabOrder) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* focus;  // the control with the focus when the window has taken the keys
    int ok;
    int cancel;
  };
  const Case cases[] = {
      {"the first in the tab order that takes the focus", {}, "Name", 0, 0},
      {"Tab goes by the tab order", {keys::kTab}, "Files", 0, 0},
      {"Tab, Tab", {keys::kTab, keys::kTab}, "OK", 0, 0},
      {"Tab goes round", {keys::kTab, keys::kTab, keys::kTab, keys::kTab}, "Name", 0, 0},
      {"Shift-Tab goes back round", {keys::kShiftTab}, "Cancel", 0, 0},
      {"Enter clicks the default button", {keys::kEnter}, nullptr, 1, 0},
      {"Esc clicks the cancel button", {keys::kEsc}, nullptr, 0, 1},
      {"Enter on a button clicks that button", {keys::kShiftTab, keys::kEnter}, nullptr, 0, 1},
      {"Space on a button clicks it", {keys::kTab, keys::kTab, Key::Char(' ')}, nullptr, 1, 0},
      {"Enter in a list is the default button's",
       {keys::kTab, keys::kDown, keys::kEnter},
       nullptr,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    Form& form = w.Load();
    for (Key key : c.keys) w.p.terminal().Press(key);
    if (c.focus != nullptr) {
      w.p.terminal().Then([&] {
        EXPECT_EQ(w.FocusName(), c.focus);
        form.Unload();
      });
    }
    form.Show();
    EXPECT_EQ(w.ok, c.ok);
    EXPECT_EQ(w.cancel, c.cancel);
    EXPECT_TRUE(w.p.terminal().ScriptUsedUp());
  }
}

TEST(FormsWindow, ShowingAgainAfterHide) {
  Window w;
  Form& form = w.Load();
  w.p.terminal().Press(keys::kEsc);
  form.Show();  // Cancel hides the window
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Unloaded());
  w.p.terminal().Press(keys::kEnter);
  form.Show();  // OK unloads it
  EXPECT_TRUE(form.Unloaded());
  form.Show();  // an unloaded window shows no more
  EXPECT_EQ(w.ok, 1);
  EXPECT_EQ(w.cancel, 1);
}

TEST(FormsWindow, ClicksOnButtonsAndLists) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> script;
    std::vector<std::string> clicks;
    std::vector<std::string> double_clicks;
    int ok;
  };
  // The file list shows A.DAT on row 7, B.DAT on row 8 (columns 5 to 18); OK is on rows 3 to
  // 5, columns 44 to 51.
  const Case cases[] = {
      {"a click on OK", [](HeadlessTerminal& t) { t.Click(4, 47); }, {}, {}, 1},
      {"a click on OK's frame", [](HeadlessTerminal& t) { t.Click(3, 44); }, {}, {}, 1},
      {"pressed on OK, released beside it",
       [](HeadlessTerminal& t) {
         t.MousePress(4, 47).MouseMove(4, 53).MouseRelease(4, 53).Settle().Press(keys::kEnter);
       },
       {},
       {},
       1},
      {"a click on a file",
       [](HeadlessTerminal& t) { t.Click(8, 6).Settle().Press(keys::kEnter); },
       {"B.DAT"},
       {},
       1},
      {"two clicks on a file are a double-click",
       [](HeadlessTerminal& t) { t.Click(7, 6).Click(7, 10).Settle().Press(keys::kEnter); },
       {"A.DAT"},
       {"A.DAT"},
       1},
      {"two clicks far apart in time are two clicks",
       [](HeadlessTerminal& t) {
         t.Click(7, 6)
             .Idle(std::chrono::milliseconds(600))
             .Click(7, 6)
             .Settle()
             .Press(keys::kEnter);
       },
       {"A.DAT", "A.DAT"},
       {},
       1},
      {"a click on one file, then on another",
       [](HeadlessTerminal& t) { t.Click(7, 6).Click(8, 6).Settle().Press(keys::kEnter); },
       {"A.DAT", "B.DAT"},
       {},
       1},
      {"a click below the last file",
       [](HeadlessTerminal& t) { t.Click(10, 6).Settle().Press(keys::kEnter); },
       {},
       {},
       1},
      {"a click outside the window",
       [](HeadlessTerminal& t) { t.Click(24, 70).Settle().Press(keys::kEnter); },
       {},
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    std::ofstream("A.DAT").put('x');
    std::ofstream("B.DAT").put('x');
    Form& form = w.Load();
    c.script(w.p.terminal());
    form.Show();
    EXPECT_EQ(w.clicks, c.clicks);
    EXPECT_EQ(w.double_clicks, c.double_clicks);
    EXPECT_EQ(w.ok, c.ok);
    EXPECT_TRUE(w.p.terminal().ScriptUsedUp());
  }
}

TEST(FormsWindow, AClickFocusesWithoutSelectingTheText) {
  Window w;
  Form& form = w.Load();
  TextBox& name = form.Get<TextBox>("Name");
  w.p.terminal().Press(keys::kTab).Settle().Click(4, 7).Settle().Type("X").Then([&] {
    EXPECT_EQ(w.FocusName(), "Name");
    EXPECT_EQ(name.Text(), "stXart");  // the cursor went where the click was
  });
  w.p.terminal().Press(keys::kEnter);
  form.Show();
}

TEST(FormsWindow, AFileErrorInAHandlerEndsThatEventWithABeep) {
  Window w;
  Form& form = w.Load();
  form.Get<FileListBox>("Files").on_click = [] { throw PlatformError(error::kPathNotFound); };
  std::ofstream("A.DAT").put('x');
  form.Get<FileListBox>("Files").SetPattern("*.*");
  w.p.terminal().Press(keys::kTab).Press(keys::kDown).Then([&] {
    EXPECT_EQ(w.p.terminal().BellCount(), 1);
    EXPECT_TRUE(form.Visible());
  });
  w.p.terminal().Press(keys::kEnter);
  form.Show();
  EXPECT_EQ(w.ok, 1);
}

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

TEST(InputBox, ScreenAndAnswers) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> script;
    const char* answer;
  };
  // OK stands on rows 9 to 11, Cancel on rows 12 to 14, columns 57 to 64.
  const Case cases[] = {
      {"typed, then Enter", [](HeadlessTerminal& t) { t.Type("movies.dat\r"); }, "movies.dat"},
      {"typed with blanks, then OK",
       [](HeadlessTerminal& t) { t.Type(" a b ").Settle().Click(10, 60); }, " a b "},
      {"Enter alone", [](HeadlessTerminal& t) { t.Type("\r"); }, ""},
      {"typed, then Esc", [](HeadlessTerminal& t) { t.Type("abc").Press(keys::kEsc); }, ""},
      {"typed, then Cancel", [](HeadlessTerminal& t) { t.Type("abc").Settle().Click(13, 60); }, ""},
      {"Tab to Cancel, then Enter", [](HeadlessTerminal& t) { t.Type("abc\t\t\r"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    Desktop desktop(p.console());
    desktop.TakeBackdrop();
    c.script(p.terminal());
    EXPECT_EQ(InputBox(desktop, "Please input valid NEW\rDOS filename:\r\r[ENTER] alone to cancel",
                       "Create New File"),
              c.answer);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(p.console().VisiblePage(), 0);
  }
}

TEST(InputBox, Screen) {
  ProgramHarness p;
  Desktop desktop(p.console());
  desktop.TakeBackdrop();
  p.terminal().Type("films").Then([&] {
    EXPECT_EQ(p.Screen(7, 19),
              Rows({
                  "             ╔═════════════════ Create New File ══════════════════╗",
                  "             ║                                                    ║██",
                  "             ║  Please input valid NEW                  ╔══════╗  ║██",
                  "             ║  DOS filename:                           ║  OK  ║  ║██",
                  "             ║                                          ╚══════╝  ║██",
                  "             ║  [ENTER] alone to cancel                 ┌──────┐  ║██",
                  "             ║                                          │Cancel│  ║██",
                  "             ║  ┌────────────────────────────────────┐  └──────┘  ║██",
                  "             ║  │films                               │            ║██",
                  "             ║  └────────────────────────────────────┘            ║██",
                  "             ║                                                    ║██",
                  "             ╚════════════════════════════════════════════════════╝██",
                  "               ██████████████████████████████████████████████████████",
              }));
    EXPECT_EQ(p.terminal().ShownCursor().row, 15);
    EXPECT_EQ(p.terminal().ShownCursor().column, 23);
  });
  p.terminal().Press(keys::kEsc);
  InputBox(desktop, "Please input valid NEW\rDOS filename:\r\r[ENTER] alone to cancel",
           "Create New File");
}

TEST(MsgBox, OverAWindowAndAnswered) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> answer;
  };
  const Case cases[] = {
      {"Enter", [](HeadlessTerminal& t) { t.Press(keys::kEnter); }},
      {"Esc", [](HeadlessTerminal& t) { t.Press(keys::kEsc); }},
      {"a click on OK", [](HeadlessTerminal& t) { t.Click(14, 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    Form& form = w.Load();
    form.Get<CommandButton>("Cancel").on_click = [&] {
      MsgBox(w.desktop, "Error accessing Drive /media", "Error!");
    };
    CellGrid window_alone{};
    w.p.terminal().Then([&] { window_alone = w.p.Visible(); }).Press(keys::kEsc).Then([&] {
      EXPECT_EQ(w.p.Screen(9, 18),
                Rows({
                    "║  │              │   ╔═════════════ Error! ═════════════╗ ║██",
                    "║  │              │   ║                                  ║████",
                    "║  │              │   ║   Error accessing Drive /media   ║████",
                    "║  │              │   ║                                  ║████",
                    "║  └──────────────┘   ║             ╔══════╗             ║████",
                    "║                     ║             ║  OK  ║             ║████",
                    "║                     ║             ╚══════╝             ║████",
                    "║                     ║                                  ║████",
                    "║                     ╚══════════════════════════════════╝████",
                    "║                       ██████████████████████████████████████",
                }));
    });
    c.answer(w.p.terminal());
    w.p.terminal()
        .Settle()
        .Then([&] { EXPECT_EQ(w.p.Visible(), window_alone); })
        .Press(keys::kEnter);
    form.Show();
    EXPECT_EQ(w.ok, 1);
    EXPECT_TRUE(w.p.terminal().ScriptUsedUp());
  }
}

}  // namespace
}  // namespace reelbox::forms
