#include "console/posix_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace reelbox {
namespace {

using std::chrono::milliseconds;

/// A pseudo-terminal: the program's side is `slave`, the test reads and writes `master`.
class Pty {
 public:
  Pty(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  /// Everything the program wrote so far.
  std::string Drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) break;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master, TIOCSWINSZ, &size);
  }

  int master = -1;
  int slave = -1;
};

std::vector<InputEvent> ReadFor(PosixTerminal& terminal, milliseconds timeout) {
  std::vector<InputEvent> out;
  terminal.ReadInput(timeout, out);
  return out;
}

TEST(PosixTerminal, TakesAndGivesBackTheTerminal) {
  Pty pty;
  termios before{};
  ::tcgetattr(pty.slave, &before);
  {
    PosixTerminal terminal(pty.slave, pty.slave);
    termios raw{};
    ::tcgetattr(pty.slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C and Ctrl-Z still reach the program as signals
    const std::string entered = pty.Drain();
    EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?1002h\x1b[?1006h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?7l"), std::string::npos);
  }
  termios after{};
  ::tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string left = pty.Drain();
  EXPECT_NE(left.find(PosixTerminal::LeaveSequence()), std::string::npos);
}

TEST(PosixTerminal, DecodesKeysMouseAndALoneEsc) {
  Pty pty;
  PosixTerminal terminal(pty.slave, pty.slave);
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
  EXPECT_EQ(events[2].mouse, (MouseEvent{MouseEvent::Action::kPress, MouseEvent::Button::kLeft, 30, 14}));

  pty.Send("\x1b");
  const auto start = std::chrono::steady_clock::now();
  events = ReadFor(terminal, milliseconds(1000));
  EXPECT_EQ(events, std::vector<InputEvent>{InputEvent::OfKey(keys::kEsc)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(900));
}

TEST(PosixTerminal, ReadInputWaitsNoLongerThanItsTimeout) {
  Pty pty;
  PosixTerminal terminal(pty.slave, pty.slave);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ReadFor(terminal, milliseconds(30)).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(25));
  EXPECT_TRUE(ReadFor(terminal, milliseconds(0)).empty());
}

TEST(PosixTerminal, SendsOnlyChangedCells) {
  Pty pty;
  PosixTerminal terminal(pty.slave, pty.slave);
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
  PosixTerminal terminal(pty.slave, pty.slave);
  CellGrid cells;
  cells.fill(Cell{'#', 0x07});
  terminal.Show(cells, CursorState{});
  pty.Drain();

  pty.Resize(20, 60);
  ::raise(SIGWINCH);
  ReadFor(terminal, milliseconds(0));
  const std::string notice = pty.Drain();
  EXPECT_NE(notice.find("needs a window"), std::string::npos);
  EXPECT_NE(notice.find("60 x 20"), std::string::npos);
  terminal.Show(cells, CursorState{});
  EXPECT_EQ(pty.Drain().find('#'), std::string::npos);  // nothing drawn into a small window

  pty.Resize(30, 100);
  ::raise(SIGWINCH);
  ReadFor(terminal, milliseconds(0));
  const std::string redrawn = pty.Drain();
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), '#'), kScreenRows * kScreenColumns);
}

TEST(PosixTerminal, SuspendGivesTheNormalModeBackAndResumeRedraws) {
  Pty pty;
  termios before{};
  ::tcgetattr(pty.slave, &before);
  PosixTerminal terminal(pty.slave, pty.slave);
  CellGrid cells;
  cells.fill(Cell{'s', 0x07});
  terminal.Show(cells, CursorState{false, 2, 1});
  pty.Drain();

  terminal.Suspend();
  termios during{};
  ::tcgetattr(pty.slave, &during);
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

}  // namespace
}  // namespace reelbox
