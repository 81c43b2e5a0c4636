// The real terminal taken and given back: its modes, the signal handlers it replaces, a
// constructor that fails, a second terminal, a command shell's turn, and a job in the
// background.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/fd_io.hpp"
#include "console/posix_terminal.hpp"
#include "console/terminal_pty.hpp"
#include "console/unique_fd.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::Pty;
using testing::ReadFor;
using testing::ResizeWindow;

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

}  // namespace
}  // namespace reelbox
