// The console's input: keys and the line editor, the key trap, the pointer, and the wait for
// input of a loop that polls them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/console_fixture.hpp"
#include "console/headless.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::C;
using testing::ConsoleTest;
using testing::Rows;
using testing::ScreenText;
using testing::Typed;

// --- Keyboard ---------------------------------------------------------------------------

TEST_F(ConsoleTest, PollKeyGivesTheKeyOrNothing) {
  term_.Type("a").Press(keys::kUp).Press(keys::kF10).Press(keys::kEnter);
  EXPECT_EQ(con_.PollKey(), C('a'));
  EXPECT_EQ(con_.PollKey(), keys::kUp);
  EXPECT_EQ(con_.PollKey(), keys::kF10);
  EXPECT_EQ(con_.PollKey(), keys::kEnter);
  const auto before = h_.clock.Now();
  EXPECT_EQ(con_.PollKey(), std::nullopt);
  EXPECT_EQ(h_.clock.Now() - before, std::chrono::nanoseconds{0});  // a look, no wait
}

TEST_F(ConsoleTest, WaitKeyGivesTheKey) {
  term_.Press(keys::kDown).Type("x");
  EXPECT_EQ(con_.WaitKey(), keys::kDown);
  EXPECT_EQ(con_.WaitKey(), C('x'));
}

TEST_F(ConsoleTest, KeysTypedWhileBusyAreKeptInOrder) {
  term_.Type("abc");
  con_.Delay(milliseconds(500));
  con_.Tone(100, 2);
  EXPECT_EQ(con_.WaitKey(), C('a'));
  EXPECT_EQ(con_.PollKey(), C('b'));
  EXPECT_EQ(con_.WaitKey(), C('c'));
}

TEST_F(ConsoleTest, UsedUpScriptFailsAtOnceInsteadOfHanging) {
  EXPECT_THROW(con_.WaitKey(), ScriptExhausted);
  testing::ScriptedConsole other;
  EXPECT_THROW(
      for (;;) {
        other.console.PollKey();
        other.console.AwaitInput();
      },
      ScriptExhausted);
}

TEST_F(ConsoleTest, PauseEndsAfterItsTimeOrAtAKeyThatStaysToBeRead) {
  term_.Idle(milliseconds(5000)).Type("q");
  auto start = h_.clock.Now();
  con_.Pause(4);
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(h_.clock.Now() - start).count(), 4000);
  start = h_.clock.Now();
  con_.Pause(4);
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(h_.clock.Now() - start).count(), 1000);
  EXPECT_EQ(con_.PollKey(), C('q'));
}

TEST_F(ConsoleTest, ReadLineEditing) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string line;
    std::string shown;
  };
  auto type = [](std::string_view text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    return keys;
  };
  auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"plain", join(type("Alien"), {keys::kEnter}), "Alien", ": Alien"},
      {"backspace", join(type("Alienz\b"), {keys::kEnter}), "Alien", ": Alien"},
      {"backspace on an empty line", join(type("\b\bok"), {keys::kEnter}), "ok", ": ok"},
      {"esc empties",
       join(type("junk\x1b"
                 "fine"),
            {keys::kEnter}),
       "fine", ": fine"},
      {"extended keys are ignored",
       join(type("ab"), {keys::kLeft, keys::kDel, keys::kF10, keys::kEnter}), "ab", ": ab"},
      {"enter alone", {keys::kEnter}, "", ":"},
      {"code page characters", join(type("Caf\x82"), {keys::kEnter}), "Caf\x82", ": Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedConsole h;
    for (Key k : c.keys) h.terminal.Press(k);
    h.console.MoveCursor(5, 1);
    EXPECT_EQ(h.console.ReadLine(": "), c.line);
    EXPECT_EQ(ScreenText(h.console.PageCells(0), 5, 5), c.shown);
    EXPECT_EQ(h.console.CursorRow(), 6);
    EXPECT_EQ(h.console.CursorColumn(), 1);
  }
}

TEST_F(ConsoleTest, ReadLineOnTheViewportsLastRowWhenTheLineWraps) {
  // The prompt stands on the last row of the viewport (rows 5 to 7); the typed line wraps,
  // which scrolls the viewport, and editing must then blank the cells where the characters
  // now stand.
  const std::string first_row(78, 'a');  // fills row 7 after the prompt ": "
  struct Case {
    const char* name;
    std::string more;               // typed after first_row + "bcdefgh"
    std::vector<std::string> rows;  // rows 4 to 8 before Enter
    std::string line;
  };
  const Case cases[] = {
      {"typed", "", {"top", "", ": " + first_row, "bcdefgh", "under"}, first_row + "bcdefgh"},
      {"one Backspace",
       "\b",
       {"top", "", ": " + first_row, "bcdefg", "under"},
       first_row + "bcdefg"},
      {"Backspace back over the wrap",
       std::string(8, '\b'),
       {"top", "", ": " + std::string(77, 'a'), "", "under"},
       std::string(77, 'a')},
      {"Backspace, then typing",
       "\b\bXY",
       {"top", "", ": " + first_row, "bcdefXY", "under"},
       first_row + "bcdefXY"},
      {"Esc", "\x1b", {"top", "", ":", "", "under"}, ""},
      {"Esc, then typing", "\x1bok", {"top", "", ": ok", "", "under"}, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedConsole h;
    Console& con = h.console;
    con.WriteAt(4, 1, "top");
    con.WriteAt(8, 1, "under");
    con.SetViewport(5, 7);
    con.MoveCursor(7, 1);
    h.terminal.Type(first_row + "bcdefgh" + c.more).Then([&] {
      EXPECT_EQ(ScreenText(con.PageCells(0), 4, 8), Rows(c.rows));
    });
    h.terminal.Press(keys::kEnter);
    EXPECT_EQ(con.ReadLine(": "), c.line);
  }
}

TEST_F(ConsoleTest, ReadLineTakesAtMost255Characters) {
  term_.Type(std::string(256, 'w')).Press(keys::kEnter);
  EXPECT_EQ(con_.ReadLine(""), std::string(255, 'w'));
  EXPECT_EQ(term_.BellCount(), 1);
}

TEST_F(ConsoleTest, ReadLineShowsTheCursorWhileEditingOnly) {
  con_.SetCursor(false);
  term_.Type("a").Then([&] {
    EXPECT_TRUE(term_.ShownCursor().visible);
    EXPECT_EQ(term_.ShownCursor().column, 4);
  });
  term_.Press(keys::kEnter);
  con_.MoveCursor(2, 1);
  con_.ReadLine("> ");
  EXPECT_FALSE(con_.CursorVisible());
}

TEST_F(ConsoleTest, CharacterTheCodePageLacksRingsTheBell) {
  term_.Input(InputEvent::Refused()).Type("x");
  EXPECT_EQ(con_.WaitKey(), C('x'));
  EXPECT_EQ(term_.BellCount(), 1);
}

// --- Key trap ---------------------------------------------------------------------------

TEST_F(ConsoleTest, KeyTrapServesItsKeyAndOtherKeysKeepTheirOrder) {
  std::vector<std::string> log;
  con_.ArmKeyTrap(keys::kF10, [&] { log.push_back("trap"); });
  term_.Type("a").Press(keys::kF10).Type("b");
  log.push_back(Typed(con_.WaitKey()));
  log.push_back(Typed(con_.PollKey().value()));
  EXPECT_THAT(log, ::testing::ElementsAre("trap", "a", "b"));
}

TEST_F(ConsoleTest, KeyTrapRunsBetweenStepsOfRunningCode) {
  int prints = 0;
  con_.ArmKeyTrap(keys::kF10, [&] { ++prints; });
  term_.Press(keys::kF10).Press(keys::kF10).Type("z");
  for (int step = 0; step < 3 && prints < 2; ++step) {
    h_.clock.Advance(milliseconds(10));
    con_.ServiceKeyTrap();
  }
  EXPECT_EQ(prints, 2);
  EXPECT_EQ(con_.PollKey(), C('z'));  // the other key is still there
}

TEST_F(ConsoleTest, KeyTrapHandlerMayReadKeysAndIsNotReentered) {
  std::vector<std::string> log;
  con_.ArmKeyTrap(keys::kF10, [&] {
    log.push_back("print");
    log.push_back(Typed(con_.WaitKey()));  // a message box waiting for its answer
  });
  term_.Press(keys::kF10).Press(keys::kF10).Type("yzw");
  log.push_back(Typed(con_.WaitKey()));
  EXPECT_THAT(log, ::testing::ElementsAre("print", "y", "print", "z", "w"));
}

TEST_F(ConsoleTest, DisarmedTrapLetsTheKeyThrough) {
  int prints = 0;
  con_.ArmKeyTrap(keys::kF10, [&] { ++prints; });
  con_.DisarmKeyTrap();
  term_.Press(keys::kF10);
  EXPECT_EQ(con_.PollKey(), keys::kF10);
  EXPECT_EQ(prints, 0);
}

TEST_F(ConsoleTest, KeyAlreadyWaitingBelongsToTheTrapOnceArmed) {
  term_.Press(keys::kF10).Type("a");
  con_.MouseStatus();  // both keys arrive before the trap is armed
  int prints = 0;
  con_.ArmKeyTrap(keys::kF10, [&] { ++prints; });
  EXPECT_EQ(con_.PollKey(), C('a'));
  EXPECT_EQ(prints, 1);
}

// --- Pointer ----------------------------------------------------------------------------

TEST_F(ConsoleTest, AQuickClickIsSeenAsAPressAndThenARelease) {
  term_.MouseMove(3, 3).MouseMove(4, 4).Click(12, 30);  // everything arrives in one read
  auto p = con_.MouseStatus();                          // the movements together
  EXPECT_FALSE(p.left);
  EXPECT_EQ(p.row, 4);
  p = con_.MouseStatus();
  EXPECT_TRUE(p.left);
  EXPECT_EQ(p.column, 30);
  EXPECT_EQ(p.row, 12);
  p = con_.MouseStatus();
  EXPECT_FALSE(p.left);
}

TEST_F(ConsoleTest, RightButtonAndRelease) {
  term_.MousePress(2, 5, MouseEvent::Button::kRight).MouseRelease(2, 6, MouseEvent::Button::kRight);
  EXPECT_TRUE(con_.MouseStatus().right);
  const auto p = con_.MouseStatus();
  EXPECT_FALSE(p.right);
  EXPECT_EQ(p.column, 6);
}

TEST_F(ConsoleTest, KeyReadersSkipPointerEvents) {
  term_.Click(5, 5).Type("k");
  EXPECT_EQ(con_.WaitKey(), C('k'));
  term_.Click(6, 6).Type("j");
  EXPECT_EQ(con_.PollKey(), C('j'));
}

TEST_F(ConsoleTest, PointerLoopsSeeEveryChange) {
  // As the menus do: keys are read only while no button is held.
  term_.Click(7, 7).Type("k");
  std::vector<std::string> log;
  for (int turn = 0; turn < 4; ++turn) {
    const auto p = con_.MouseStatus();
    log.push_back(p.left ? "down" : "up");
    if (p.left) continue;
    const std::optional<Key> key = con_.PollKey();
    if (key) log.push_back(Typed(*key));
  }
  EXPECT_THAT(log, ::testing::ElementsAre("down", "up", "k", "up", "up"));
}

TEST_F(ConsoleTest, AKeyNobodyReadsDoesNotHoldUpAClick) {
  term_.Type("k").Click(3, 3);
  EXPECT_TRUE(con_.MouseStatus().left);
  EXPECT_FALSE(con_.MouseStatus().left);
  EXPECT_EQ(con_.PollKey(), C('k'));
}

TEST_F(ConsoleTest, PointerReadsWaitInsteadOfSpinning) {
  // A loop that looks at the pointer sleeps at the end of each turn until input comes.
  term_.Idle(std::chrono::seconds(10)).MousePress(3, 3);
  int turns = 0;
  while (!con_.MouseStatus().left) {
    con_.AwaitInput();
    ++turns;
  }
  EXPECT_LE(turns, 2);
  EXPECT_EQ(term_.ReadsSoFar().timed, 0);
}

TEST_F(ConsoleTest, PointerOnlyLoopWaitsEvenWithAKeyWaiting) {
  // Nobody reads the key while a held button blocks the keyboard.
  term_.MousePress(3, 3).Type("k").Idle(std::chrono::seconds(10)).MouseRelease(3, 3);
  int turns = 0;
  while (con_.MouseStatus().left) {
    con_.AwaitInput();
    ++turns;
  }
  EXPECT_LE(turns, 4);
  EXPECT_EQ(term_.ReadsSoFar().timed, 0);
  EXPECT_EQ(con_.PollKey(), C('k'));
}

// --- Waiting for input --------------------------------------------------------------------

TEST_F(ConsoleTest, AwaitInputLooksAgainAfterInputAndSleepsWhenNothingCame) {
  // A loop of the widgets' kind: the pointer, the keys, then the wait; two keys that come
  // together are read one a turn without a sleep, and the idle time passes in one sleep.
  term_.Type("ab").Idle(std::chrono::seconds(10)).Type("c");
  std::string read;
  std::vector<int> sleeps_at_key;
  while (read.size() < 3) {
    con_.MouseStatus();
    if (const std::optional<Key> key = con_.PollKey()) {
      read += Typed(*key);
      sleeps_at_key.push_back(term_.ReadsSoFar().untimed);
    }
    con_.AwaitInput();
  }
  EXPECT_EQ(read, "abc");
  EXPECT_THAT(sleeps_at_key, ::testing::ElementsAre(0, 0, 1));
  EXPECT_EQ(term_.ReadsSoFar().timed, 0);
}

TEST_F(ConsoleTest, AKeyAnInnerLoopLeftIsReadWithoutNewInput) {
  // An inner loop (a message box opened by a key) ends on its answer and leaves the key typed
  // after it; the outer loop then reads that key without waiting for more input (the script
  // ends with it: a sleep would fail the test).
  term_.Type("kNx");
  auto inner = [&] {
    std::optional<Key> answer;
    for (;;) {
      con_.MouseStatus();
      if (answer) return *answer;
      answer = con_.PollKey();
      con_.AwaitInput();
    }
  };
  std::string log;
  for (;;) {
    con_.MouseStatus();
    if (const std::optional<Key> key = con_.PollKey()) {
      log += Typed(*key);
      if (*key == C('k')) log += Typed(inner());
      if (*key == C('x')) break;
    }
    con_.AwaitInput();
  }
  EXPECT_EQ(log, "kNx");
  EXPECT_EQ(term_.ReadsSoFar().untimed, 0);
}

TEST_F(ConsoleTest, AwaitInputServesTheKeyTrapThatWokeIt) {
  int served = 0;
  con_.ArmKeyTrap(keys::kF10, [&] { ++served; });
  term_.Idle(std::chrono::seconds(5)).Press(keys::kF10).Idle(std::chrono::seconds(5)).Type("q");
  std::optional<Key> key;
  while (!(key = con_.PollKey())) con_.AwaitInput();
  EXPECT_EQ(*key, C('q'));
  EXPECT_EQ(served, 1);
  EXPECT_EQ(term_.ReadsSoFar().timed, 0);
}

TEST_F(ConsoleTest, AWaitWithoutATimeLimitAfterTheScriptFailsAtOnce) {
  term_.Type("a");
  EXPECT_EQ(con_.WaitKey(), C('a'));
  const auto before = h_.clock.Now();
  const int sleeps = term_.ReadsSoFar().untimed;
  EXPECT_THROW(con_.WaitKey(), ScriptExhausted);
  // One wait, the clock moved on by the patience (the test's limit of waiting).
  EXPECT_EQ(term_.ReadsSoFar().untimed, sleeps + 1);
  EXPECT_GT(h_.clock.Now() - before, std::chrono::seconds(60));
}

}  // namespace
}  // namespace reelbox
