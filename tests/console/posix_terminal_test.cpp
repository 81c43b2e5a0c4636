#include "console/posix_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/fd_io.hpp"
#include "console/posix_platform.hpp"
#include "console/unique_fd.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;

/// A pseudo-terminal: the program's side is `slave()`; the test reads and writes the far side.
class Pty {
 public:
  Pty(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    master_.reset(master);
    slave_.reset(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  /// The program's side.
  int slave() const { return slave_.get(); }
  /// Everything the program wrote so far.
  std::string Drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd fd{master_.get(), POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) break;
      const ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Send(std::string_view bytes) { ASSERT_EQ(WriteAll(master_.get(), bytes).error, 0); }
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_.get(), TIOCSWINSZ, &size);
  }

 private:
  UniqueFd master_;
  UniqueFd slave_;
};

std::vector<InputEvent> ReadFor(PosixTerminal& terminal, milliseconds timeout) {
  std::vector<InputEvent> out;
  terminal.ReadInput(timeout, out);
  return out;
}

/// Resizes the window and has the terminal take the change in, as when the resize signal
/// reaches the program while it reads input.
void ResizeWindow(Pty& pty, PosixTerminal& terminal, int rows, int columns) {
  pty.Resize(rows, columns);
  ::raise(SIGWINCH);
  ReadFor(terminal, milliseconds(0));
}

/// Writes one line of a forked process's report.
void Report(int fd, const std::string& text) { WriteAll(fd, text + "\n"); }

/// One line of a forked process's report, waiting up to `limit`; what came when none did.
std::string ReportLine(int fd, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    const auto left =
        std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd wait{fd, POLLIN, 0};
    char c = 0;
    if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0 || ::read(fd, &c, 1) != 1) {
      return line + " (no end of report)";
    }
    if (c == '\n') return line;
    line += c;
  }
}

/// The signals whose handlers the terminal takes.
const int kTerminalSignals[] = {
    SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH,
#if !defined(__SANITIZE_ADDRESS__)
    SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
#endif
};

void TestsOwnHandler(int) {}

/// Gives each of the terminal's signals a handler of the test's own for as long as it lives
/// (SIGHUP is ignored, as under nohup), and then puts back those from before.
class OwnHandlers {
 public:
  OwnHandlers() {
    for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
      const struct sigaction own = Own(kTerminalSignals[i]);
      ::sigaction(kTerminalSignals[i], &own, &before_[i]);
    }
  }
  ~OwnHandlers() {
    for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
      ::sigaction(kTerminalSignals[i], &before_[i], nullptr);
    }
  }
  OwnHandlers(const OwnHandlers&) = delete;
  OwnHandlers& operator=(const OwnHandlers&) = delete;

  /// The names of the signals whose handling is not the test's own now.
  static std::string Changed() {
    std::string changed;
    for (const int sig : kTerminalSignals) {
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      const struct sigaction own = Own(sig);
      if (now.sa_handler != own.sa_handler || (now.sa_flags & kFlags) != own.sa_flags) {
        changed += std::string(changed.empty() ? "" : ", ") + ::strsignal(sig);
      }
    }
    return changed;
  }

 private:
  static constexpr int kFlags = SA_RESTART | SA_NODEFER;
  static struct sigaction Own(int sig) {
    struct sigaction own {};
    own.sa_handler = sig == SIGHUP ? SIG_IGN : TestsOwnHandler;
    sigemptyset(&own.sa_mask);
    own.sa_flags = kFlags;
    return own;
  }

  struct sigaction before_[std::size(kTerminalSignals)]{};
};

/// The names of every one of the terminal's signals, as `OwnHandlers::Changed` lists them.
std::string AllTerminalSignals() {
  std::string all;
  for (const int sig : kTerminalSignals) {
    all += std::string(all.empty() ? "" : ", ") + ::strsignal(sig);
  }
  return all;
}

/// How many descriptors the test process holds open.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

/// The modes that raw mode changes.
std::string Modes(int fd) {
  termios modes{};
  ::tcgetattr(fd, &modes);
  return "iflag " + std::to_string(modes.c_iflag) + ", oflag " + std::to_string(modes.c_oflag) +
         ", lflag " + std::to_string(modes.c_lflag) + ", cflag " + std::to_string(modes.c_cflag);
}

/// Reaps a forked process, killing it when it has not ended within a few seconds.
void Reap(pid_t child) {
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(child, nullptr, WNOHANG) == child) return;
    ::usleep(50000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

/// Runs the terminal in a process of its own on `slave`, made its controlling terminal, as a
/// job in the background: the foreground belongs to another process group (as a shell gives
/// it to another job). Then it gives the foreground to its own group and continues itself,
/// as the shell's `fg` does. Reports on `report` what it read in each; waits for a byte on
/// `go` in between.
[[noreturn]] void RunAsABackgroundJob(int slave, int report, int go) {
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) {
    Report(report, "no session of its own");
    ::_exit(1);
  }
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::setpgid(0, 0);
    for (;;) ::pause();
  }
  ::setpgid(holder, holder);
  auto give_foreground_to = [&](pid_t group) {
    std::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(slave, group);
    std::signal(SIGTTOU, SIG_DFL);
  };
  give_foreground_to(holder);
  try {
    PosixTerminal terminal(slave, slave);
    CellGrid cells;
    cells.fill(Cell{'b', 0x07});
    terminal.Show(cells, CursorState{});
    terminal.Bell();
    std::vector<InputEvent> events;
    terminal.ReadInput(milliseconds(200), events);
    Report(report, events.empty() ? "nothing read" : "read in the background");
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(go, &byte, 1);
    give_foreground_to(::getpgrp());
    ::kill(::getpid(), SIGCONT);
    events.clear();
    for (int i = 0; i < 20 && events.empty(); ++i) terminal.ReadInput(milliseconds(100), events);
    Report(report, !events.empty() && events[0] == InputEvent::OfKey(Key::Char('k'))
                       ? "k read"
                       : "no k read in the foreground");
  } catch (const std::exception& e) {
    Report(report, std::string("threw: ") + e.what());
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::_exit(0);
}

TEST(PosixTerminal, TakesAndGivesBackTheTerminal) {
  Pty pty;
  termios before{};
  ::tcgetattr(pty.slave(), &before);
  {
    PosixTerminal terminal(pty.slave(), pty.slave());
    termios raw{};
    ::tcgetattr(pty.slave(), &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C and Ctrl-Z still reach the program as signals
    const std::string entered = pty.Drain();
    EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?1002h\x1b[?1006h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?7l"), std::string::npos);
  }
  termios after{};
  ::tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string left = pty.Drain();
  EXPECT_NE(left.find(PosixTerminal::LeaveSequence()), std::string::npos);
}

TEST(PosixTerminal, PutsBackTheSignalHandlersItReplaced) {
  OwnHandlers own;
  Pty pty;
  {
    PosixTerminal terminal(pty.slave(), pty.slave());
    EXPECT_EQ(OwnHandlers::Changed(), AllTerminalSignals());
  }
  EXPECT_EQ(OwnHandlers::Changed(), "");
}

TEST(PosixTerminal, AConstructorThatFailsLeavesNothingBehind) {
  struct Case {
    const char* name;
    bool input_is_a_terminal;
  };
  const Case cases[] = {
      // Fails at once, before it has taken anything.
      {"input that is no terminal", false},
      // Fails at the end: the handlers, raw mode and the wake pipe are in when the window
      // proves too small and the notice cannot be written.
      {"a small window whose output cannot be written", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnHandlers own;
    Pty pty(20, 60);
    const std::string modes = Modes(pty.slave());
    const UniqueFd no_terminal(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const UniqueFd read_only(
        ::open(::ttyname(pty.slave()), O_RDONLY | O_NOCTTY | O_CLOEXEC));  // the same terminal
    ASSERT_TRUE(no_terminal);
    ASSERT_TRUE(read_only);
    const std::size_t descriptors = OpenDescriptors();

    if (c.input_is_a_terminal) {
      EXPECT_THROW(PosixTerminal(pty.slave(), read_only.get()), TerminalLost);
    } else {
      EXPECT_THROW(PosixTerminal(no_terminal.get(), pty.slave()), std::runtime_error);
    }
    EXPECT_EQ(OwnHandlers::Changed(), "");
    EXPECT_EQ(Modes(pty.slave()), modes);
    EXPECT_EQ(OpenDescriptors(), descriptors);  // no wake pipe left open
    // Nothing says a terminal is still taken: another one can be.
    Pty other;
    EXPECT_NO_THROW(PosixTerminal(other.slave(), other.slave()));
  }
}

TEST(PosixTerminal, ASecondTerminalIsRefusedAndTheFirstGoesOn) {
  Pty first_pty;
  Pty second_pty;
  const std::string modes = Modes(second_pty.slave());
  PosixTerminal first(first_pty.slave(), first_pty.slave());
  first_pty.Drain();
  EXPECT_THROW(PosixTerminal(second_pty.slave(), second_pty.slave()), std::logic_error);
  EXPECT_EQ(Modes(second_pty.slave()), modes);
  EXPECT_EQ(second_pty.Drain(), "");

  // The first still has its handlers and its wake pipe: a resize is seen at once.
  ResizeWindow(first_pty, first, 20, 60);
  EXPECT_NE(first_pty.Drain().find("needs a window"), std::string::npos);
  first_pty.Resize(25, 80);
  ::raise(SIGWINCH);
  first_pty.Send("q");
  EXPECT_EQ(ReadFor(first, milliseconds(1000)),
            std::vector<InputEvent>{InputEvent::OfKey(Key::Char('q'))});
}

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

TEST(PosixTerminal, SuspendGivesTheNormalModeBackAndResumeRedraws) {
  Pty pty;
  termios before{};
  ::tcgetattr(pty.slave(), &before);
  PosixTerminal terminal(pty.slave(), pty.slave());
  CellGrid cells;
  cells.fill(Cell{'s', 0x07});
  terminal.Show(cells, CursorState{false, 2, 1});
  pty.Drain();

  terminal.Suspend();
  termios during{};
  ::tcgetattr(pty.slave(), &during);
  EXPECT_EQ(during.c_lflag, before.c_lflag);
  const std::string suspended = pty.Drain();
  EXPECT_NE(suspended.find("\x1b[?1002l"), std::string::npos);  // no mouse reports in the shell
  EXPECT_NE(suspended.find("\x1b[2;1H\x1b[?25h"), std::string::npos);

  terminal.Resume();
  terminal.Show(cells, CursorState{false, 2, 1});
  const std::string resumed = pty.Drain();
  EXPECT_NE(resumed.find("\x1b[?1002h"), std::string::npos);
  EXPECT_EQ(std::count(resumed.begin(), resumed.end(), 's'), kScreenRows * kScreenColumns);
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

TEST(PosixTerminal, InTheBackgroundItNeitherDrawsNorReadsAndComesBackWholeInTheForeground) {
  Pty pty;
  pty.Send("k\r");  // typed while the program is in the background
  pty.Drain();      // its echo
  Pipe report = MakePipe(0);
  Pipe go = MakePipe(0);
  ASSERT_TRUE(report.read_end);
  ASSERT_TRUE(go.read_end);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    report.read_end.reset();
    go.write_end.reset();
    RunAsABackgroundJob(pty.slave(), report.write_end.get(), go.read_end.get());
  }
  report.write_end.reset();
  go.read_end.reset();

  EXPECT_EQ(ReportLine(report.read_end.get(), std::chrono::seconds(10)), "nothing read");
  EXPECT_EQ(pty.Drain(), "");  // not even the alternate screen: the terminal is the shell's
  ASSERT_EQ(WriteAll(go.write_end.get(), "g").error, 0);
  EXPECT_EQ(ReportLine(report.read_end.get(), std::chrono::seconds(10)), "k read");
  const std::string foreground = pty.Drain();
  EXPECT_NE(foreground.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(std::count(foreground.begin(), foreground.end(), 'b'), kScreenRows * kScreenColumns);

  Reap(child);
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

// --- Terminals of every kind ----------------------------------------------------------------

TEST(TerminalKinds, TerminalsThatCannotPlaceTheCursor) {
  struct Case {
    const char* term;
    bool places;
  };
  const Case cases[] = {
      {nullptr, false},   {"", false},      {"dumb", false},
      {"unknown", false}, {"xterm", true},  {"xterm-256color", true},
      {"linux", true},    {"screen", true}, {"tmux-256color", true},
      {"vt100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    EXPECT_EQ(PlacesTheCursor(c.term), c.places);
  }
}

// A compiled terminfo entry: the names, no booleans, `numbers` numbers (of 4 bytes in the
// format of 32-bit numbers), and the offsets of `strings` strings, cursor_address (string 10)
// given `cup` (an offset, -1 absent or -2 cancelled) and the others absent.
std::string TerminfoEntry(bool wide, int numbers, int strings, int cup) {
  std::string bytes;
  auto put = [&bytes](int value) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  const std::string names = "glass|a terminal of the test";  // 28 bytes and a NUL: odd
  put(wide ? 01036 : 0432);
  put(static_cast<int>(names.size() + 1));
  put(0);
  put(numbers);
  put(strings);
  put(8);
  bytes += names;
  bytes += '\0';
  bytes += '\0';  // to an even count
  bytes += std::string(static_cast<std::size_t>(numbers) * (wide ? 4u : 2u), '\xff');
  for (int i = 0; i < strings; ++i) put(i == 10 ? cup : -1);
  bytes += "\x1b[%i%p1%d;%p2%dH";
  return bytes;
}

TEST(TerminalKinds, TerminfoEntriesWithAndWithoutCursorAddressing) {
  struct Case {
    const char* name;
    std::string entry;
    std::optional<bool> cup;
  };
  const std::string whole = TerminfoEntry(false, 3, 20, 0);
  const Case cases[] = {
      {"cursor addressing", whole, true},
      {"in the format of 32-bit numbers", TerminfoEntry(true, 3, 20, 0), true},
      {"cursor addressing absent", TerminfoEntry(false, 3, 20, -1), false},
      {"cursor addressing cancelled", TerminfoEntry(false, 3, 20, -2), false},
      {"too few strings to have it", TerminfoEntry(false, 3, 10, 0), false},
      {"cut short before it", whole.substr(0, 12 + 30 + 6 + 20), std::nullopt},
      {"no entry: a text", "glass|a terminal,\n\tcup=\\E[%i%p1%d;%p2%dH,\n", std::nullopt},
      {"no entry: empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminfoHasCursorAddress(c.entry), c.cup);
  }
}

TEST(TerminalKinds, TheFirstTerminfoEntryFoundTellsWhetherTheCursorCanBePlaced) {
  testing::TempDir first;
  testing::TempDir second;
  auto install = [](const testing::TempDir& dir, const std::string& sub, const char* name,
                    const std::string& entry) {
    std::filesystem::create_directories(dir.path() / sub);
    std::ofstream(dir.path() / sub / name, std::ios::binary) << entry;
  };
  install(first, "g", "glass", TerminfoEntry(false, 3, 20, -1));
  install(second, "g", "glass", TerminfoEntry(false, 3, 20, 0));
  install(second, "v", "vt", TerminfoEntry(false, 3, 20, 0));
  install(second, "6e", "nocup", TerminfoEntry(true, 3, 20, -1));  // by the hex of 'n'
  install(second, "b", "broken", "not an entry");
  std::filesystem::create_directories(second.path() / "f" / "folder");
  ASSERT_EQ(::mkfifo((second.path() / "f" / "fifo").c_str(), 0600), 0);  // never waited on
  const std::vector<std::string> dirs = {first.path().string(), second.path().string()};
  struct Case {
    const char* term;
    bool places;
  };
  const Case cases[] = {
      {"glass", false}, {"vt", true},   {"nocup", false},     {"broken", true}, {"nowhere", true},
      {"folder", true}, {"fifo", true}, {"g/../glass", true}, {"dumb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(PlacesTheCursor(c.term, dirs), c.places);
  }
  // In the other order, the entry with cursor addressing comes first.
  EXPECT_TRUE(PlacesTheCursor("glass", {second.path().string(), first.path().string()}));
}

TEST(TerminalKinds, TheCharactersOfSetsOfOneByteACharacter) {
  struct Case {
    const char* charset;
    unsigned byte;
    char32_t character;
  };
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, U'\u00E9'},
      {"ISO-8859-1", 0xA7, U'\u00A7'},
      {"ISO-8859-1", 0x80, U'\u0080'},
      {"ISO-8859-15", 0xA4, U'\u20AC'},
      {"CP1252", 0x80, U'\u20AC'},
      {"CP1252", 0x81, 0},  // no character there
      {"KOI8-R", 0xC1, U'\u0430'},
      {"ANSI_X3.4-1968", 0xE9, 0},
      {"EUC-JP", 0xA4, 0},  // the first byte of a character of two
      {"NO-SUCH-CHARACTER-SET", 0xE9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.byte));
    EXPECT_EQ(static_cast<std::uint32_t>(HighByteCharactersOf(c.charset)[c.byte - 0x80]),
              static_cast<std::uint32_t>(c.character));
  }
}

TEST(TerminalKinds, TheGlyphsASetHoldsGoInItsOwnBytes) {
  struct Case {
    const char* charset;
    unsigned glyph;  // a code page 437 byte
    unsigned byte;   // its byte in the set, 0 for a stand-in
  };
  const Case cases[] = {
      {"ISO-8859-1", 0x82, 0xE9},   // é
      {"ISO-8859-1", 0x87, 0xE7},   // ç
      {"ISO-8859-1", 0xE1, 0xDF},   // ß
      {"ISO-8859-1", 0x9C, 0xA3},   // £
      {"ISO-8859-1", 0x15, 0xA7},   // § (the glyph of a control code)
      {"ISO-8859-1", 0x14, 0xB6},   // ¶
      {"ISO-8859-1", 0xF1, 0xB1},   // ±
      {"ISO-8859-1", 0xAB, 0xBD},   // ½
      {"ISO-8859-1", 0xFF, 0xA0},   // the no-break space
      {"ISO-8859-1", 0xCD, 0},      // ═: line drawing
      {"ISO-8859-1", 0xE0, 0},      // α: a stand-in
      {"ISO-8859-1", 'A', 0},       // ASCII goes as it is
      {"ISO-8859-1", 0, 0},         // a blank
      {"ISO-8859-15", 0x82, 0xE9},  // é
      {"ISO-8859-15", 0xAB, 0},     // ½: the byte is œ there
      {"KOI8-R", 0xCD, 0xA0},       // ═
      {"KOI8-R", 0xBA, 0xA1},       // ║
      {"KOI8-R", 0xC9, 0xA5},       // ╔
      {"KOI8-R", 0xC4, 0},          // ─ is byte 128 there, a control code to many terminals
      {"KOI8-R", 0xF8, 0},          // ° is byte 156
      {"KOI8-R", 0x82, 0},          // é
      {"CP1252", 0x82, 0xE9},       // é
      {"CP1252", 0x07, 0},          // • is byte 149
      {"ANSI_X3.4-1968", 0x82, 0},  // é
      {"NO-SUCH-CHARACTER-SET", 0x82, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.glyph));
    EXPECT_EQ(GlyphBytesOf(HighByteCharactersOf(c.charset))[c.glyph], c.byte);
  }
  // Whatever the set, no byte 128..159 is sent, and each byte given reads back as its glyph.
  for (const char* charset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "ISO-8859-5"}) {
    SCOPED_TRACE(charset);
    const HighByteCharacters high = HighByteCharactersOf(charset);
    const CharsetBytes bytes = GlyphBytesOf(high);
    for (std::size_t glyph = 0; glyph < bytes.size(); ++glyph) {
      if (bytes[glyph] == 0) continue;
      SCOPED_TRACE(glyph);
      EXPECT_GE(bytes[glyph], 0xA0);
      EXPECT_EQ(static_cast<std::uint32_t>(high[bytes[glyph] - 0x80u]),
                static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(glyph))));
    }
  }
}

TEST(TerminalKinds, TheEnvironmentChoosesGlyphsColoursAndTheCharacterSetOfKeys) {
  using testing::ScopedEnv;
  using Value = std::optional<std::string>;
  struct Case {
    const char* name;
    Value lc_all, lc_ctype, lang, no_color;
    bool ascii;
    bool colours;
    char32_t e_acute;  // the character of the byte 0xE9, when keys come one byte a character
  };
  const Value none;
  const Case cases[] = {
      {"a UTF-8 locale", none, none, "C.UTF-8", none, false, true, 0},
      {"LANG=C", none, none, "C", none, true, true, 0},
      {"POSIX", none, none, "POSIX", none, true, true, 0},
      {"no locale at all", none, none, none, none, true, true, 0},
      {"LC_ALL before LANG", "C", none, "C.UTF-8", none, true, true, 0},
      {"LC_CTYPE before LANG", none, "C.UTF-8", "C", none, false, true, 0},
      {"a UTF-8 locale that is not installed", none, none, "xx_YY.utf8@euro", none, false, true, 0},
      {"an ISO 8859-1 locale that is not installed", none, none, "xx_YY.ISO-8859-1", none, true,
       true, U'\u00E9'},
      {"NO_COLOR", none, none, "C.UTF-8", "1", false, false, 0},
      {"NO_COLOR with LANG=C", none, none, "C", "yes", true, false, 0},
      {"NO_COLOR empty", none, none, "C.UTF-8", "", false, true, 0},
  };
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lc_ctype("LC_CTYPE", c.lc_ctype);
    ScopedEnv lang("LANG", c.lang);
    ScopedEnv no_color("NO_COLOR", c.no_color);
    const TerminalOptions options = TerminalOptionsFromEnvironment();
    EXPECT_EQ(options.render.glyphs, c.ascii ? GlyphSet::kAsciiLineDrawing : GlyphSet::kUtf8);
    EXPECT_EQ(options.render.colours, c.colours);
    EXPECT_EQ(options.input_charset.has_value(), c.ascii);
    if (options.input_charset) {
      EXPECT_EQ(static_cast<std::uint32_t>((*options.input_charset)[0xE9 - 0x80]),
                static_cast<std::uint32_t>(c.e_acute));
    }
    // é is drawn in the set's own byte where the set has it.
    EXPECT_EQ(options.render.charset[0x82], c.e_acute == U'\u00E9' ? 0xE9 : 0);
    // The program's own locale is left as it was: numbers and file name patterns keep their
    // rules whatever the user's locale.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale_before);
  }
}

TEST(TerminalKinds, AnInstalledIso88591LocaleIsReadThroughTheLocale) {
  // A locale of its own, made for the test; its name says nothing of its character set, so
  // only the locale itself can tell.
  testing::TempDir dir;
  const std::string make =
      "localedef -i en_US -f ISO-8859-1 '" + (dir.path() / "latin").string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    GTEST_SKIP() << "localedef cannot make an ISO 8859-1 locale here (Debian: the locales "
                    "package, with en_US in /usr/share/i18n)";
  }
  testing::ScopedEnv path("LOCPATH", dir.path().string());
  testing::ScopedEnv all("LC_ALL", std::string("latin"));
  const TerminalOptions options = TerminalOptionsFromEnvironment();
  EXPECT_EQ(options.render.glyphs, GlyphSet::kAsciiLineDrawing);
  ASSERT_TRUE(options.input_charset.has_value());
  EXPECT_EQ(static_cast<std::uint32_t>((*options.input_charset)[0xE9 - 0x80]), 0xE9u);
  EXPECT_EQ(options.render.charset[0x82], 0xE9);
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
