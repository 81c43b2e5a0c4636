#include "console/terminal_pty.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "console/fd_io.hpp"

namespace reelbox::testing {

using std::chrono::milliseconds;

Pty::Pty(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  master_.reset(master);
  slave_.reset(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
}

std::string Pty::Drain() {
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

void Pty::Send(std::string_view bytes) { ASSERT_EQ(WriteAll(master_.get(), bytes).error, 0); }

void Pty::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_.get(), TIOCSWINSZ, &size);
}

std::vector<InputEvent> ReadFor(PosixTerminal& terminal, milliseconds timeout) {
  std::vector<InputEvent> out;
  terminal.ReadInput(timeout, out);
  return out;
}

void ResizeWindow(Pty& pty, PosixTerminal& terminal, int rows, int columns) {
  pty.Resize(rows, columns);
  ::raise(SIGWINCH);
  ReadFor(terminal, milliseconds(0));
}

}  // namespace reelbox::testing
