// The forms layer's windows: modal show over the backdrop, focus, keys and the tab order,
// clicks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "console/platform_error.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"
#include "widgets/forms_test_window.hpp"

namespace reelbox::forms {
namespace {

using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;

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

}  // namespace
}  // namespace reelbox::forms
