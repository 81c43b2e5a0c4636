#pragma once

// A pseudo-terminal for the tests of the real terminal, and the calls that read from it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/posix_terminal.hpp"
#include "console/unique_fd.hpp"

namespace reelbox::testing {

/// A pseudo-terminal: the program's side is `slave()`; the test reads and writes the far side.
class Pty {
 public:
  Pty(int rows = 25, int columns = 80);
  /// The program's side.
  int slave() const { return slave_.get(); }
  /// Everything the program wrote so far.
  std::string Drain();
  void Send(std::string_view bytes);
  void Resize(int rows, int columns);

 private:
  UniqueFd master_;
  UniqueFd slave_;
};

/// What the terminal reads within `timeout`.
std::vector<InputEvent> ReadFor(PosixTerminal& terminal, std::chrono::milliseconds timeout);

/// Resizes the window and has the terminal take the change in, as when the resize signal
/// reaches the program while it reads input.
void ResizeWindow(Pty& pty, PosixTerminal& terminal, int rows, int columns);

}  // namespace reelbox::testing
