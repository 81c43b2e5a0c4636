// Every wait where nothing is driven by time sleeps until input comes: the scripted terminal
// counts how the program asked for input while a long idle time passed, and finds only
// waits without a time limit, a few of them, where a loop that woke in slices would have
// asked hundreds of times with a timeout. The timed waits keep their times.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "activities/search.hpp"
#include "app/title_screens.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/dialogs.hpp"
#include "widgets/line_editor.hpp"
#include "widgets/menu_box.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ProgramHarness;

constexpr seconds kLongIdle{10};

int RunMenu(Console& con) {
  return MenuBox(con, {.first_row = 10,
                       .title = "Main Menu",
                       .highlight_fore = 15,
                       .highlight_back = 1,
                       .items = {"one", "two", "three"}});
}

Answer RunYesNo(Console& con) { return ShowMessage(con, "Quit?", 15, 3, Buttons::kYesNo); }

void RunSearch(ProgramHarness& p) {
  testing::WriteDataFile("VIDEO1.DAT",
                         {testing::MakeRecord({"Alien", "Actor", "1999", "VHS", "PG", "1"})});
  p.EnterActivity("SEARCH");
  SearchActivity(p.console(), p.state, p.file);
}

struct WaitCase {
  const char* name;
  bool pointer;  // the terminal reports the pointer
  // The script: each wait gets a long idle time before the input that ends it.
  std::function<void(HeadlessTerminal&)> script;
  std::function<void(ProgramHarness&)> run;
  int idles;  // long idle times in the script
};

TEST(IdleWaits, SleepWithoutATimeLimitUntilInputComes) {
  const auto idle = [](HeadlessTerminal& t) -> HeadlessTerminal& { return t.Idle(kLongIdle); };
  const std::vector<WaitCase> cases = {
      {"the menu", true,
       [&](HeadlessTerminal& t) {
         idle(t).Press(keys::kDown);
         idle(t).Press(keys::kEnter);
       },
       [](ProgramHarness& p) { EXPECT_EQ(RunMenu(p.console()), 2); }, 2},
      {"the menu, no pointer", false,
       [&](HeadlessTerminal& t) {
         idle(t).Press(keys::kDown);
         idle(t).Press(keys::kEnter);
       },
       [](ProgramHarness& p) { EXPECT_EQ(RunMenu(p.console()), 2); }, 2},
      {"the menu while the left button is held on it", true,
       [&](HeadlessTerminal& t) {
         t.Settle().MousePress(11, 30);
         idle(t).MouseRelease(11, 30);
       },
       [](ProgramHarness& p) { EXPECT_EQ(RunMenu(p.console()), 2); }, 1},
      {"the message box", true, [&](HeadlessTerminal& t) { idle(t).Type("y"); },
       [](ProgramHarness& p) { EXPECT_EQ(RunYesNo(p.console()), Answer::kYes); }, 1},
      {"the message box, no pointer", false, [&](HeadlessTerminal& t) { idle(t).Type("n"); },
       [](ProgramHarness& p) { EXPECT_EQ(RunYesNo(p.console()), Answer::kNo); }, 1},
      {"a message box button held down", true,
       [&](HeadlessTerminal& t) {
         t.Settle().MousePress(14, 32);
         idle(t).MouseRelease(14, 32);
       },
       [](ProgramHarness& p) { EXPECT_EQ(RunYesNo(p.console()), Answer::kYes); }, 1},
      {"the search: menu, text, record browser and final screen", true,
       [&](HeadlessTerminal& t) {
         idle(t).Press(keys::kEnter);
         idle(t).Type("\r");
         idle(t).Type("n");
         idle(t).Type(" ");
       },
       [](ProgramHarness& p) { RunSearch(p); }, 4},
      {"a record browser button held down", true,
       [&](HeadlessTerminal& t) {
         t.Press(keys::kEnter).Type("\r").Settle().MousePress(17, 5);
         idle(t).MouseRelease(17, 5).Type(" ");
       },
       [](ProgramHarness& p) { RunSearch(p); }, 1},
      {"the line editor", true,
       [&](HeadlessTerminal& t) {
         idle(t).Type("ab");
         idle(t).Type("\r");
       },
       [](ProgramHarness& p) { EXPECT_EQ(LineEditor(p.console(), 5, 10, 40).text, "ab"); }, 2},
      {"the record editor", true, [&](HeadlessTerminal& t) { idle(t).Press(keys::kEsc); },
       [](ProgramHarness& p) { EXPECT_FALSE(RecordEditor(p.console()).saved); }, 1},
      {"a forms window", true,
       [&](HeadlessTerminal& t) {
         idle(t).Type("ab");
         idle(t).Type("\r");
       },
       [](ProgramHarness& p) {
         forms::Desktop desktop(p.console());
         desktop.TakeBackdrop();
         EXPECT_EQ(forms::InputBox(desktop, "Name?", "Input"), "ab");
       },
       2},
      {"WaitKey", true, [&](HeadlessTerminal& t) { idle(t).Type("k"); },
       [](ProgramHarness& p) { EXPECT_EQ(p.console().WaitKey(), Key::Char('k')); }, 1},
      {"ReadLine", true,
       [&](HeadlessTerminal& t) {
         idle(t).Type("a");
         idle(t).Type("\r");
       },
       [](ProgramHarness& p) { EXPECT_EQ(p.console().ReadLine("> "), "a"); }, 2},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.terminal().SetReportsMouse(c.pointer);
    c.script(p.terminal());
    c.run(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    const HeadlessTerminal::Reads& reads = p.terminal().ReadsSoFar();
    // Each idle time passes in one sleep, and each input after it wakes the program once.
    EXPECT_EQ(reads.timed, 0);
    EXPECT_GE(reads.untimed, c.idles);
    EXPECT_LE(reads.untimed, 2 * c.idles + 2);
  }
}

TEST(IdleWaits, TimedWaitsKeepTheirTimes) {
  struct Case {
    const char* name;
    std::function<void(ProgramHarness&, std::chrono::nanoseconds& waited)> run;
    milliseconds expected;
  };
  const Case cases[] = {
      {"the title screen's animation, 14 steps of 40 ms, before its wait for a key",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         p.terminal().Then([&] { waited = p.h.clock.Now(); }).Type("k");
         ShowTitleScreen(p.console());
       },
       milliseconds(14 * 40)},
      {"the exit screen's 4 s",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         ShowExitScreen(p.console());
         waited = p.h.clock.Now();
       },
       milliseconds(4000)},
      {"a button answered from the keyboard shows pushed in for 30 ms",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         std::chrono::nanoseconds open{};
         p.terminal().Then([&] { open = p.h.clock.Now(); }).Type("y");
         RunYesNo(p.console());
         waited = p.h.clock.Now() - open;
       },
       milliseconds(30)},
      {"... and not at all when the next key has come already",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         std::chrono::nanoseconds open{};
         p.terminal().Then([&] { open = p.h.clock.Now(); }).Type("yk");
         p.LeavesKeysOnPurpose();  // the next key stays to be read
         RunYesNo(p.console());
         waited = p.h.clock.Now() - open;
       },
       milliseconds(0)},
      {"the message box's tone of one tick before its wait",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         p.terminal().Then([&] { waited = p.h.clock.Now(); }).Type("y");
         RunYesNo(p.console());
       },
       milliseconds(55)},
      {"a pause cut short by a key after an idle time",
       [](ProgramHarness& p, std::chrono::nanoseconds& waited) {
         p.terminal().Idle(milliseconds(1500)).Type("k");
         p.LeavesKeysOnPurpose();  // the key that ends a pause stays to be read
         p.console().Pause(4);
         waited = p.h.clock.Now();
       },
       milliseconds(1500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    std::chrono::nanoseconds waited{};
    c.run(p, waited);
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(waited), c.expected);
  }
}

TEST(IdleWaits, ALoopThatNeverWaitsFailsInsteadOfHanging) {
  // Nothing is scripted: with the clock standing, a loop that only looks would never see
  // anything come.
  ProgramHarness p;
  EXPECT_THROW(for (;;) p.console().PollKey(), std::logic_error);
}

}  // namespace
}  // namespace reelbox
