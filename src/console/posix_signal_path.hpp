#pragma once

// The signal path of the real terminal: what the program's signal handlers do when a signal
// ends it, stops or continues it, or resizes its window. Ending, they end the command shell
// and the child's process group that run on the terminal and give the terminal back in its
// normal state; stopped and continued, they give it back and take it again; at a resize they
// note it. Each of them wakes the terminal's wait for input through its wake pipe.
//
// Signal handlers can reach only static storage, so this file holds the program's one piece
// of global terminal state, and the only one: the descriptors and modes of the terminal
// taken (noted here by `PosixTerminal`, which owns them) and the flags that the handlers and
// the terminal share. Everything here that a handler calls is async-signal-safe.

#include <sys/types.h>
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <vector>

namespace reelbox {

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

/// What `PosixTerminal` and the signal handlers share.
namespace signal_path {

/// The sequences that take the terminal, that turn its mouse reporting off, and that give it
/// back.
inline constexpr char kEnter[] =
    "\x1b[?1049h"                         // alternate screen
    "\x1b[?7l"                            // no automatic wrap: column 80 of row 25 never scrolls
    "\x1b[?25l"                           // cursor hidden until the program shows it
    "\x1b[1 q"                            // a block cursor
    "\x1b[?1000h\x1b[?1002h\x1b[?1006h";  // button-event mouse reporting, SGR coordinates
inline constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
inline constexpr char kLeave[] =
    "\x1b[0m"
    "\x1b(B"  // ASCII, should the line-drawing set be in force
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[?7h"
    "\x1b[0 q"
    "\x1b[?25h"
    "\x1b[?1049l";

/// What the handlers need of the terminal taken: its descriptors, its modes before it was
/// taken and while it is, and the wake pipe (owned by the terminal).
struct TerminalNote {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  int wake_read = -1;
  int wake_write = -1;
};

/// Whether a terminal is noted (only one may be taken at a time).
bool TerminalNoted();
/// Notes the terminal taken for the handlers; no resize or continue noted yet.
void NoteTerminal(const TerminalNote& note);
/// Forgets the terminal noted: its wake pipe is written no more, and another may be taken.
void ForgetTerminal() noexcept;

/// A signal's handler from before the terminal took it.
struct ReplacedHandler {
  int signal;
  struct sigaction action;
};
/// At most how many signals `TakeSignals` takes a handler for.
std::size_t HandledSignalsAtMost();
/// Installs the handlers of the signals that end, stop, continue and resize the program
/// (those that end it by default only while they have that default), each one it replaced
/// then in `replaced`, which has room for `HandledSignalsAtMost` already: nothing throws.
void TakeSignals(std::vector<ReplacedHandler>& replaced) noexcept;
/// Puts back the handlers in `replaced`, the last first, and empties it.
void GiveSignalsBack(std::vector<ReplacedHandler>& replaced) noexcept;

/// Whether raw mode and the alternate screen are in force.
bool Taken();
/// Whether the program runs on the terminal (not a shell): a continue then takes it again.
void SetWanted(bool wanted);
/// Takes the terminal (raw mode, the alternate screen), but only in the foreground: a job
/// continued in the background leaves the terminal to the shell.
void TakeAgain();
/// Gives the terminal back in its normal state, if it is taken.
void GiveBack();
/// Lends the terminal, in its normal modes, to a command shell: the program no longer wants
/// it, and a signal that ends the program leaves the alternate screen the shell runs on.
void LendToShell();
/// The shell's loan of the terminal is over.
void EndLoan();
/// Whether the program was continued, or its window resized, since `ClearNotes`.
bool ContinuedOrResized();
/// Forgets a continue or a resize noted.
void ClearNotes();

/// Whether the program's process group holds the terminal's foreground. A terminal that is
/// no process's controlling terminal counts as held. Async-signal-safe.
bool InForeground();
/// Writes all of `bytes`, giving up on a failure. Async-signal-safe.
void WriteRaw(int fd, const char* bytes, std::size_t length);
/// The end of the wake pipe that a wait for input watches.
int WakeReadEnd();
/// Empties the wake pipe (it does not block).
void DrainWakes();

}  // namespace signal_path
}  // namespace reelbox
