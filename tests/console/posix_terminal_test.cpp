// The real terminal drawing and reading: keys, the mouse and a lone Esc, only changed cells
// sent, a window too small or larger than the screen, waits without a time limit, and the
// character sets of one byte a character.
#include "console/posix_terminal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/posix_platform.hpp"
#include "console/terminal_pty.hpp"
#include "support/scoped_env.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::Pty;
using testing::ReadFor;
using testing::ResizeWindow;

TEST(PosixTerminal, DecodesKeysMouseAndALoneEsc) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  pty.Drain();
  pty.Send("a\x1b[21~\x1b[<0;30;14M");
  auto events = ReadFor(terminal, milliseconds(500));
  for (int i = 0; i < 5 && events.size() < 3; ++i) {
    auto more = ReadFor(terminal, milliseconds(200));
    events.insert(events.end(), more.begin(), more.end());
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], InputEvent::OfKey(Key::Char('a')));
  EXPECT_EQ(events[1], InputEvent::OfKey(keys::kF10));
  EXPECT_EQ(events[2].mouse,
            (MouseEvent{MouseEvent::Action::kPress, MouseEvent::Button::kLeft, 30, 14}));

  pty.Send("\x1b");
  const auto start = std::chrono::steady_clock::now();
  events = ReadFor(terminal, milliseconds(1000));
  EXPECT_EQ(events, std::vector<InputEvent>{InputEvent::OfKey(keys::kEsc)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(900));
}

TEST(PosixTerminal, ReadInputWaitsNoLongerThanItsTimeout) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ReadFor(terminal, milliseconds(30)).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(25));
  EXPECT_TRUE(ReadFor(terminal, milliseconds(0)).empty());
}

TEST(PosixTerminal, SendsOnlyChangedCells) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{' ', 0x17});
  terminal.Show(cells, CursorState{});
  const std::string full = pty.Drain();
  EXPECT_GT(full.size(), 2000u);
  cells[CellIndex(3, 44)] = Cell{'M', 0x17};
  terminal.Show(cells, CursorState{});
  const std::string update = pty.Drain();
  EXPECT_LT(update.size(), 32u);
  EXPECT_NE(update.find('M'), std::string::npos);
}

TEST(PosixTerminal, SmallWindowShowsANoticeAndRedrawsWhenLargeAgain) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'#', 0x07});
  terminal.Show(cells, CursorState{});
  pty.Drain();

  ResizeWindow(pty, terminal, 20, 60);
  const std::string notice = pty.Drain();
  EXPECT_NE(notice.find("needs a window"), std::string::npos);
  EXPECT_NE(notice.find("60 x 20"), std::string::npos);
  terminal.Show(cells, CursorState{});
  EXPECT_EQ(pty.Drain().find('#'), std::string::npos);  // nothing drawn into a small window

  ResizeWindow(pty, terminal, 30, 100);
  const std::string redrawn = pty.Drain();
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), '#'), kScreenRows * kScreenColumns);
}

TEST(PosixTerminal, ASmallWindowHandsOnNoKeyOrClickAndSaysThatCtrlCQuits) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'#', 0x07});
  terminal.Show(cells, CursorState{});
  pty.Drain();
  pty.Send("\x1b[<0;10;5M");  // a button held down while the screen is shown
  EXPECT_EQ(ReadFor(terminal, milliseconds(1000)).size(), 1u);

  ResizeWindow(pty, terminal, 20, 60);
  EXPECT_NE(pty.Drain().find("Ctrl-C quits."), std::string::npos);

  // That button is let go of: the release is handed on, so that it is not held for ever.
  pty.Send("\x1b[<0;10;5m");
  EXPECT_EQ(ReadFor(terminal, milliseconds(1000)),
            std::vector<InputEvent>{InputEvent::OfMouse(
                MouseEvent{MouseEvent::Action::kRelease, MouseEvent::Button::kLeft, 10, 5})});
  EXPECT_EQ(pty.Drain().find('\a'), std::string::npos);

  struct Case {
    const char* name;
    const char* bytes;
    bool beeps;
  };
  const Case cases[] = {
      {"a key", "y", true},
      {"an extended key", "\x1b[B", true},
      {"a lone Esc", "\x1b", true},
      {"a character the code page lacks", "\xe2\x82\xac", true},
      {"a click", "\x1b[<0;10;5M\x1b[<0;10;5m", true},
      {"a right click", "\x1b[<2;10;5M\x1b[<2;10;5m", true},
      {"the pointer moved", "\x1b[<35;11;5M", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pty.Send(c.bytes);
    EXPECT_EQ(ReadFor(terminal, milliseconds(150)), std::vector<InputEvent>{});
    EXPECT_EQ(pty.Drain().find('\a') != std::string::npos, c.beeps);
  }

  ResizeWindow(pty, terminal, 25, 80);
  pty.Drain();
  pty.Send("y");
  EXPECT_EQ(ReadFor(terminal, milliseconds(1000)),
            std::vector<InputEvent>{InputEvent::OfKey(Key::Char('y'))});
}

// --- Waits without a time limit -------------------------------------------------------------

/// How often the calling thread has gone to sleep so far (its voluntary context switches).
long SleepsOfThisThread() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

TEST(PosixTerminal, AWaitWithoutATimeoutEndsAtAKeyAndAResizeOnlyRepaints) {
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'w', 0x07});
  terminal.Show(cells, CursorState{});
  pty.Drain();
  std::thread user([&pty] {
    std::this_thread::sleep_for(milliseconds(80));
    ::raise(SIGWINCH);  // the wake pipe ends the poll: the screen is redrawn, the wait goes on
    std::this_thread::sleep_for(milliseconds(80));
    pty.Send("k");
  });
  const auto start = std::chrono::steady_clock::now();
  std::vector<InputEvent> events;
  terminal.ReadInput(std::nullopt, events);
  const auto waited = std::chrono::steady_clock::now() - start;
  user.join();
  EXPECT_EQ(events, std::vector<InputEvent>{InputEvent::OfKey(Key::Char('k'))});
  EXPECT_GE(waited, milliseconds(150));
  EXPECT_NE(pty.Drain().find(std::string(80, 'w')), std::string::npos);  // redrawn whole
}

TEST(PosixTerminal, AConsoleLoopWaitingForInputSleepsUntilItComes) {
  // The loop of a widget (the pointer, the keys, then the wait) over 200 ms on a real
  // terminal: it sleeps once, where a wait in slices of 20 ms would wake ten times and more.
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave());
  SystemClock clock;
  SpoolerPrinter printer;
  PosixShell shell;
  Console console(terminal, clock, printer, shell);
  console.WriteText("waiting");
  std::thread user([&pty] {
    std::this_thread::sleep_for(milliseconds(200));
    pty.Send("k");
  });
  const long before = SleepsOfThisThread();
  std::optional<Key> key;
  int turns = 0;
  for (;;) {
    ++turns;
    if (!console.MouseStatus().left && (key = console.PollKey())) break;
    console.AwaitInput();
  }
  const long sleeps = SleepsOfThisThread() - before;
  user.join();
  EXPECT_EQ(key, Key::Char('k'));
  EXPECT_LE(turns, 3);
  ASSERT_GE(before, 0) << "no count of context switches in /proc";
  EXPECT_LE(sleeps, 3);
  EXPECT_NE(pty.Drain().find("waiting"), std::string::npos);  // shown before the sleep
}

TEST(PosixTerminal, ALocaleOfOneByteACharacterGetsItsOwnLettersBothWays) {
  using Value = std::optional<std::string>;
  testing::ScopedEnv lc_all("LC_ALL", Value());
  testing::ScopedEnv lc_ctype("LC_CTYPE", Value());
  testing::ScopedEnv lang("LANG", std::string("fr_FR.ISO-8859-1"));
  Pty pty;
  PosixTerminal terminal(pty.slave(), pty.slave(), TerminalOptionsFromEnvironment());
  // "Amélie ç ß £ §" in a frame, then glyphs the set lacks (α, ≈).
  const std::string text = "Am\x82lie \x87 \xE1 \x9C \x15 \xE0\xF7";
  CellGrid cells;
  cells.fill(Cell{' ', 0x07});
  cells[CellIndex(2, 1)] = Cell{201, 0x07};
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[CellIndex(2, 2 + static_cast<int>(i))] = Cell{static_cast<std::uint8_t>(text[i]), 0x07};
  }
  cells[CellIndex(2, 2 + static_cast<int>(text.size()))] = Cell{187, 0x07};
  terminal.Show(cells, CursorState{});
  const std::string shown = pty.Drain();
  EXPECT_NE(shown.find("\x1b(0l\x1b(BAm\xE9lie \xE7 \xDF \xA3 \xA7 a~\x1b(0k"), std::string::npos)
      << shown;
  const auto control = std::find_if(shown.begin(), shown.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0;
  });
  EXPECT_EQ(control, shown.end()) << "a control code of 8 bits at " << control - shown.begin();

  // Typed, the same bytes are those letters; a letter code page 437 lacks (Þ) is refused.
  pty.Send("\xE9\xDF\xA7\xDE");
  std::vector<InputEvent> events;
  for (int i = 0; i < 10 && events.size() < 4; ++i) {
    const std::vector<InputEvent> more = ReadFor(terminal, milliseconds(100));
    events.insert(events.end(), more.begin(), more.end());
  }
  EXPECT_EQ(events, (std::vector<InputEvent>{
                        InputEvent::OfKey(Key::Glyph(0x82)), InputEvent::OfKey(Key::Glyph(0xE1)),
                        InputEvent::OfKey(Key::Glyph(0x15)), InputEvent::Refused()}));
}

TEST(PosixTerminal, ALargerWindowShowsTheScreenCentredAndPointerPositionsFollow) {
  using A = MouseEvent::Action;
  using B = MouseEvent::Button;
  Pty pty(40, 120);
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'c', 0x07});
  terminal.Show(cells, CursorState{true, 5, 17});
  const std::string shown = pty.Drain();
  EXPECT_NE(shown.find("\x1b[2J"), std::string::npos);               // blank around it
  EXPECT_NE(shown.find("\x1b[8;21H"), std::string::npos);            // the screen's first cell
  EXPECT_NE(shown.find("\x1b[12;37H\x1b[?25h"), std::string::npos);  // and the cursor
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 'c'), kScreenRows * kScreenColumns);

  auto events_for = [&](const std::string& bytes, std::size_t count) {
    pty.Send(bytes);
    std::vector<InputEvent> events = ReadFor(terminal, milliseconds(500));
    for (int i = 0; i < 5 && events.size() < count; ++i) {
      auto more = ReadFor(terminal, milliseconds(100));
      events.insert(events.end(), more.begin(), more.end());
    }
    return events;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"a click on the screen's cell (17, 30)",
       "\x1b[<0;50;24M\x1b[<0;50;24m",
       {InputEvent::OfMouse({A::kPress, B::kLeft, 30, 17}),
        InputEvent::OfMouse({A::kRelease, B::kLeft, 30, 17})}},
      {"the screen's corners",
       "\x1b[<2;21;8M\x1b[<2;100;32m",
       {InputEvent::OfMouse({A::kPress, B::kRight, 1, 1}),
        InputEvent::OfMouse({A::kRelease, B::kRight, 80, 25})}},
      {"a click in the blank space around: nothing", "\x1b[<0;5;3M\x1b[<0;5;3m", {}},
      {"a drag out of the screen stays at its edge",
       "\x1b[<0;30;10M\x1b[<32;3;10M\x1b[<0;3;10m",
       {InputEvent::OfMouse({A::kPress, B::kLeft, 10, 3}),
        InputEvent::OfMouse({A::kMove, B::kLeft, 1, 3}),
        InputEvent::OfMouse({A::kRelease, B::kLeft, 1, 3})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(events_for(c.bytes, c.events.size()), c.events);
  }
  EXPECT_EQ(pty.Drain().find('\a'), std::string::npos);  // the click around it is no error

  // Resized, it is centred anew.
  ResizeWindow(pty, terminal, 30, 100);
  const std::string redrawn = pty.Drain();
  EXPECT_NE(redrawn.find("\x1b[3;11H"), std::string::npos);
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), 'c'), kScreenRows * kScreenColumns);
  EXPECT_EQ(events_for("\x1b[<0;11;3M", 1),
            std::vector<InputEvent>{InputEvent::OfMouse({A::kPress, B::kLeft, 1, 1})});
}

TEST(PosixTerminal, ACommandShellInALargerWindowStartsAtTheScreensCursor) {
  Pty pty(40, 120);
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'c', 0x07});
  terminal.Show(cells, CursorState{false, 2, 1});
  pty.Drain();
  terminal.Suspend();
  EXPECT_NE(pty.Drain().find("\x1b[9;21H\x1b[?25h"), std::string::npos);  // row 2, column 1
  terminal.Resume();
}

TEST(PosixTerminal, ATerminalOfAsciiAndLineDrawingIsLeftInAscii) {
  Pty pty;
  TerminalOptions options;
  options.render.glyphs = GlyphSet::kAsciiLineDrawing;
  options.input_charset = HighByteCharactersOf("ISO-8859-1");
  auto no_byte_above_127 = [](const std::string& bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) > 127; });
  };
  {
    PosixTerminal terminal(pty.slave(), pty.slave(), options);
    CellGrid cells;
    cells.fill(Cell{205, 0x1F});
    terminal.Show(cells, CursorState{});
    const std::string shown = pty.Drain();
    EXPECT_NE(shown.find("\x1b(0qqqq"), std::string::npos);
    EXPECT_TRUE(no_byte_above_127(shown));

    // Keys come in the character set it was given.
    pty.Send("\xE9");
    EXPECT_EQ(ReadFor(terminal, milliseconds(1000)),
              std::vector<InputEvent>{InputEvent::OfKey(Key::Char(130))});

    // The notice of a small window is ASCII text, whatever set the screen left in force.
    ResizeWindow(pty, terminal, 20, 60);
    const std::string notice = pty.Drain();
    EXPECT_LT(notice.find("\x1b(B"), notice.find("needs a window"));
    ResizeWindow(pty, terminal, 25, 80);
    EXPECT_NE(pty.Drain().find("\x1b(0"), std::string::npos);

    // So is a command shell's screen.
    terminal.Suspend();
    EXPECT_NE(pty.Drain().find("\x1b(B"), std::string::npos);
    terminal.Resume();
    terminal.Show(cells, CursorState{});
    EXPECT_NE(pty.Drain().find("\x1b(0"), std::string::npos);
  }
  const std::string left = pty.Drain();
  EXPECT_NE(left.find("\x1b(B"), std::string::npos);
}

}  // namespace
}  // namespace reelbox
