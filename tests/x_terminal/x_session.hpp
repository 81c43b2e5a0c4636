#pragma once

// Real terminal emulators for the tests: an X server of the test's own (Xvfb), a terminal
// window on it running the program, keys and button presses through XTEST (xdotool), and
// pictures of the window (import). Every program is run with a time limit or ended when the
// test ends, whatever happens.
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "tests/x_terminal/window_shot.hpp"

namespace reelbox::xterminal {

/// One of the terminal emulators the tests run in, with the options of a user who has
/// chosen a monospace font of 11 points and no scroll bar.
struct TerminalKind {
  std::string name;                  // the program, and the name of the tests
  std::vector<std::string> options;  // before "-e"
  std::string package;               // the Debian package it comes in
};

/// A terminal in a test's name or message: its name.
void PrintTo(const TerminalKind& kind, std::ostream* out);

/// xterm with an outline font, st and urxvt, all with DejaVu Sans Mono of 11 points.
const std::vector<TerminalKind>& TerminalKinds();

/// Why programs cannot be tried in X terminals here (no Xvfb, xdotool, xwininfo or import,
/// or no DejaVu Sans Mono); empty when they can.
std::string WhyNoXDisplay();
/// Why this terminal cannot be tried here; empty when it can.
std::string WhyNoTerminal(const TerminalKind& kind);

/// An X server of the test's own on a display number that it found free itself.
class XDisplay {
 public:
  /// Starts it, and waits up to 10 seconds for it to take connections; its messages go to
  /// `log`.
  explicit XDisplay(const std::filesystem::path& log);
  /// Its name (":N"); empty when it did not start.
  const std::string& Name() const { return name_; }
  /// Runs an X client on it, for at most 10 seconds.
  testing::ProgramRun Run(const std::vector<std::string>& argv) const;

 private:
  std::unique_ptr<testing::ChildProgram> server_;
  std::string name_;
};

/// A terminal's window of 80 x 25 cells on a display of the test's own, running `command`.
class TerminalWindow {
 public:
  TerminalWindow(const XDisplay& display, const TerminalKind& kind,
                 const std::vector<std::string>& command, const std::vector<std::string>& settings,
                 const std::filesystem::path& log);

  /// Waits up to 10 seconds for the window to show, then gives it the keyboard; false
  /// when it never showed.
  bool WaitShown();
  /// Whether the terminal is still running.
  bool Running() const { return terminal_.Running(); }
  /// A picture of the window; nothing when it cannot be taken (the window has gone).
  std::optional<WindowShot> Shot() const;
  /// Presses keys, by their X names ("Return", "shift+Tab", "F10", "y").
  void Keys(const std::vector<std::string>& names) const;
  /// Types text, key by key.
  void Type(const std::string& text) const;
  /// Presses and releases the left button `times` times in a row on a cell.
  void Click(const CellGeometry& cells, int row, int column, int times = 1) const;
  /// Asks for a window of `columns` x `rows` cells.
  void Resize(int columns, int rows) const;

 private:
  testing::ProgramRun Xdotool(std::vector<std::string> args) const;

  const XDisplay& display_;
  testing::ChildProgram terminal_;
  std::string window_;
};

}  // namespace reelbox::xterminal
