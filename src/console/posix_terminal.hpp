#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_decoder.hpp"
#include "console/screen_renderer.hpp"
#include "console/terminal.hpp"
#include "console/unique_fd.hpp"

namespace reelbox {

/// The terminal went away (hung up, or its input ended).
class TerminalLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// How the program speaks to the terminal: how it draws on it, and the character set its
/// keys come in.
struct TerminalOptions {
  RenderOptions render{};
  /// The characters of the bytes 128..255 of a terminal that sends one byte a character;
  /// nothing for UTF-8.
  std::optional<HighByteCharacters> input_charset;
};

/// What the environment asks for. A locale (LC_ALL, LC_CTYPE, LANG) whose character set is
/// not UTF-8 gets the glyphs that set holds in its own bytes, ASCII and the line-drawing set
/// for the others, and keys read in that character set; NO_COLOR set and not empty gets no
/// colours. The program's own locale stays "C".
TerminalOptions TerminalOptionsFromEnvironment();

/// The characters of the bytes 128..255 in the character set `charset` (as iconv names it),
/// 0 where a byte is no character by itself (in a set of several bytes a character, or one
/// that iconv does not know, none is).
HighByteCharacters HighByteCharactersOf(const char* charset);

/// The bytes of the code page 437 glyphs in a character set of one byte a character whose
/// bytes 128..255 are the characters `high`: for each glyph beyond ASCII that one of the
/// bytes 160..255 stands for, that byte. Bytes 128..159 are never given: many terminals take
/// them for control codes.
CharsetBytes GlyphBytesOf(const HighByteCharacters& high);

/// Whether a compiled terminfo entry (its file's bytes) gives the sequence that places the
/// cursor (cursor_address); nothing when the bytes are no entry.
std::optional<bool> TerminfoHasCursorAddress(std::string_view entry);

/// Where terminfo entries are looked for, in order: $TERMINFO, ~/.terminfo, each of
/// $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories();

/// Whether a terminal of type `term` (TERM's value; null when it is unset) can have its
/// cursor placed anywhere on its screen, as the program needs: not when TERM is unset or
/// empty, nor for "dumb" and "unknown", nor when the first terminfo entry of that name in
/// `terminfo_dirs` has no cursor addressing. A terminal without an entry is given the
/// benefit of the doubt.
bool PlacesTheCursor(const char* term,
                     const std::vector<std::string>& terminfo_dirs = TerminfoDirectories());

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
  // A signal's handler from before the terminal took it.
  struct ReplacedHandler {
    int signal;
    struct sigaction action;
  };

  void Release() noexcept;
  void WriteAll(const std::string& bytes);
  void TakeSignals();
  void GiveSignalsBack() noexcept;
  bool Holds();
  void HandleSignals();
  void ReadAvailable(std::vector<InputEvent>& out);
  void FitToScreen(std::vector<InputEvent>& out, std::size_t from);
  void CheckSize();
  void Repaint();
  void DrawSizeNotice();

  int in_;
  int out_;
  UniqueFd wake_read_;  // the wake pipe: a signal handler writes a byte to end a wait
  UniqueFd wake_write_;
  std::vector<ReplacedHandler> replaced_;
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

/// Notes a command shell running on the terminal while the program has lent it (between
/// `Suspend` and `Resume`), for as long as it lives: a signal that ends the program then
/// ends the shell too and gives the terminal back in its normal state, in the foreground of
/// the program's own process group.
class ShellOnTerminal {
 public:
  explicit ShellOnTerminal(pid_t shell);
  ~ShellOnTerminal();
  ShellOnTerminal(const ShellOnTerminal&) = delete;
  ShellOnTerminal& operator=(const ShellOnTerminal&) = delete;
};

/// Notes the process group of a child (one at a time): a signal that ends the program ends
/// that group too, SIGTERM and then SIGKILL, and reaps the child whose number it is. Safe to
/// call with the ending signals blocked, so that no signal comes between a start and its note.
void NoteChildGroup(pid_t group) noexcept;
/// Forgets the child's process group noted, before the child is reaped (so that its number,
/// once free, never names another group).
void ForgetChildGroup() noexcept;

}  // namespace reelbox
