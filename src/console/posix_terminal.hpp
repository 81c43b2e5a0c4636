#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/input_decoder.hpp"
#include "console/posix_environment.hpp"
#include "console/posix_signal_path.hpp"
#include "console/screen_renderer.hpp"
#include "console/terminal.hpp"
#include "console/unique_fd.hpp"

namespace reelbox {

/// The terminal went away (hung up, or its input ended).
class TerminalLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The real terminal on POSIX: raw input, the alternate screen, button-event mouse reporting
/// with SGR coordinates, code page 437 drawn as UTF-8 and only changed cells sent. The
/// terminal is given back in its normal state on destruction and, through an
/// async-signal-safe path, on SIGINT, SIGTERM, SIGHUP, SIGQUIT, fatal signals and every other
/// signal whose default action ends the program (SIGUSR1, SIGALRM, SIGXCPU, the realtime
/// signals, ...) while it has that default; the program then ends by that signal. SIGTSTP and
/// SIGCONT give it back and take it again with a full redraw, as does a window resize.
/// In the background (a job the shell has not brought to the foreground) it neither draws
/// nor reads; it takes the terminal again, redrawn whole, once it holds the foreground. While
/// the window is too small it shows a notice instead of the screen and hands on no input.
/// The signal handlers it replaced are put back when it goes, and a constructor that fails
/// leaves nothing of it behind. Only one may exist at a time. In a window larger than the
/// screen, the screen stands centred with blanks around it, and pointer positions are of the
/// screen's cells (a press outside it is no click).
class PosixTerminal : public Terminal {
 public:
  /// Takes the terminal on `in_fd` and `out_fd`.
  PosixTerminal(int in_fd, int out_fd, const TerminalOptions& options = {});
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Show(const CellGrid& cells, CursorState cursor) override;
  void ReadInput(std::optional<std::chrono::milliseconds> timeout,
                 std::vector<InputEvent>& out) override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Bell() override;
  void Tone(double hertz, std::chrono::milliseconds duration) override;
  void Suspend() override;
  void Resume() override;
  bool ReportsMouse() const override { return reports_mouse_; }
  bool ShowsColours() const override { return renderer_.Options().colours; }

  /// The sequences that take the terminal and give it back.
  static const char* EnterSequence();
  static const char* LeaveSequence();

 private:
  void Release() noexcept;
  void WriteAll(const std::string& bytes);
  bool Holds();
  void HandleSignals();
  void ReadAvailable(std::vector<InputEvent>& out);
  void FitToScreen(std::vector<InputEvent>& out, std::size_t from);
  void CheckSize();
  void Repaint();
  void DrawSizeNotice();
  void TurnMouseOff();

  int in_;
  int out_;
  UniqueFd wake_read_;  // the wake pipe: a signal handler writes a byte to end a wait
  UniqueFd wake_write_;
  std::vector<signal_path::ReplacedHandler> replaced_;
  termios saved_{};
  bool reports_mouse_ = true;
  bool linux_console_ = false;
  bool suspended_ = false;
  bool held_ = false;          // drawn on and read from when last looked: a return repaints whole
  unsigned buttons_down_ = 0;  // mouse buttons whose press was handed on, one bit each
  ScreenRenderer renderer_;
  InputDecoder decoder_;
  CellGrid last_cells_{};
  CursorState last_cursor_{};
  bool has_frame_ = false;
  bool too_small_ = false;
  int rows_ = 25;
  int columns_ = 80;
  std::chrono::steady_clock::time_point last_byte_{};
  std::string out_buffer_;
};

}  // namespace reelbox
