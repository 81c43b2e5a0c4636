// The dialogs of the forms layer: InputBox and MsgBox.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/dialogs.hpp"
#include "widgets/forms/form.hpp"
#include "widgets/forms_test_window.hpp"

namespace reelbox::forms {
namespace {

using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;

TEST(InputBox, ScreenAndAnswers) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> script;
    std::optional<std::string> answer;  // nothing: cancelled
  };
  // OK stands on rows 9 to 11, Cancel on rows 12 to 14, columns 57 to 64.
  const Case cases[] = {
      {"typed, then Enter", [](HeadlessTerminal& t) { t.Type("movies.dat\r"); }, "movies.dat"},
      {"typed with blanks, then OK",
       [](HeadlessTerminal& t) { t.Type(" a b ").Settle().Click(10, 60); }, " a b "},
      {"Enter alone", [](HeadlessTerminal& t) { t.Type("\r"); }, ""},
      {"typed, then Esc", [](HeadlessTerminal& t) { t.Type("abc").Press(keys::kEsc); },
       std::nullopt},
      {"typed, then Cancel", [](HeadlessTerminal& t) { t.Type("abc").Settle().Click(13, 60); },
       std::nullopt},
      {"Tab to Cancel, then Enter", [](HeadlessTerminal& t) { t.Type("abc\t\t\r"); }, std::nullopt},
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
