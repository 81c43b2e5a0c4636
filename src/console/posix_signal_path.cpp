#include "console/posix_signal_path.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string_view>

#include "console/fd_io.hpp"
#include "console/signals_held.hpp"

namespace reelbox::signal_path {
namespace {

// How long a command shell has to end on a hangup before it is killed, in milliseconds.
constexpr int kShellGraceMs = 500;

// What the signal handlers need to give the terminal back: the program's only global
// terminal state (see the header). The terminal as `NoteTerminal` noted it, and what the
// program does with it now.
struct EmergencyState {
  TerminalNote terminal;
  volatile sig_atomic_t taken = 0;   // raw mode and the alternate screen are in force
  volatile sig_atomic_t wanted = 0;  // the program runs on the terminal (not in a shell)
  volatile sig_atomic_t lent = 0;    // lent to a shell: normal modes, still the alternate screen
  volatile sig_atomic_t shell = 0;   // the process id of the shell running on it, else 0
  volatile sig_atomic_t child_group = 0;  // a child's process group that ends with us, else 0
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};
EmergencyState g_state;
static_assert(sizeof(sig_atomic_t) >= sizeof(pid_t), "a process id fits the emergency state");
bool g_instance = false;

// Wakes a wait for input. Async-signal-safe.
void Wake() {
  if (g_state.terminal.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_state.terminal.wake_write, &byte, 1);
  }
}

// Sets the terminal's modes even when the shell has already taken the terminal back from a
// stopped job (a process outside the foreground would otherwise be stopped by SIGTTOU).
// Async-signal-safe.
void SetModes(const termios& modes, int when) {
  SignalsHeld hold({SIGTTOU});
  ::tcsetattr(g_state.terminal.in_fd, when, &modes);
}

// Leaves the alternate screen and restores the saved modes, from outside the foreground too.
// Async-signal-safe: only write, tcsetattr and the signal mask.
void Leave() {
  SignalsHeld hold({SIGTTOU});
  WriteRaw(g_state.terminal.out_fd, kLeave, sizeof kLeave - 1);
  ::tcsetattr(g_state.terminal.in_fd, TCSAFLUSH, &g_state.terminal.saved);
}

// Makes the program's process group the terminal's foreground. Async-signal-safe.
void TakeForeground() {
  SignalsHeld hold({SIGTTOU});
  ::tcsetpgrp(g_state.terminal.in_fd, ::getpgrp());
}

// Reaps `child` if it ends within `limit_ms`; true when it is gone. Async-signal-safe.
bool ReapedWithin(pid_t child, int limit_ms) {
  for (int waited = 0;; waited += 10) {
    const pid_t done = ::waitpid(child, nullptr, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return true;
    if (waited >= limit_ms) return false;
    ::poll(nullptr, 0, 10);
  }
}

// Ends the command shell that runs on the terminal, if there is one, and takes the terminal's
// foreground back from it (an interactive shell moves it to a process group of its own), so
// that no shell is left behind on the terminal. Async-signal-safe.
void EndShell() {
  const pid_t shell = g_state.shell;
  if (shell <= 0) return;
  g_state.shell = 0;
  TakeForeground();
  // An interactive shell ignores SIGTERM; a hangup ends it, stopped or not.
  ::kill(shell, SIGHUP);
  ::kill(shell, SIGCONT);
  if (!ReapedWithin(shell, kShellGraceMs)) {
    ::kill(shell, SIGKILL);
    ReapedWithin(shell, kShellGraceMs);
  }
  TakeForeground();  // the shell may have handed it on while it ended
}

// Ends the child's process group noted to end with the program (a print spooler and what it
// started), so that a job never finished cannot print later: SIGTERM, a moment to end, then
// SIGKILL for whatever of it is left. Async-signal-safe.
void EndChildGroup() {
  constexpr int kGraceMs = 500;  // for the group to end by itself, and then to be reaped
  const pid_t group = g_state.child_group;
  if (group <= 0) return;
  g_state.child_group = 0;
  ::kill(-group, SIGTERM);
  ::kill(-group, SIGCONT);
  for (int waited = 0; waited < kGraceMs; waited += 10) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(group), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(-group, SIGKILL);
  ReapedWithin(group, kGraceMs);
}

void Reraise(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  const sigset_t set = SignalSet({sig});
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnFatalSignal(int sig) {
  EndShell();
  EndChildGroup();
  if (g_state.lent) {
    // A shell had the terminal in its normal modes, but on the program's alternate screen.
    g_state.lent = 0;
    Leave();
  }
  GiveBack();
  Reraise(sig);
}

void OnStopSignal(int sig) {
  const int saved_errno = errno;
  GiveBack();
  Reraise(sig);  // stops here until continued
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &action, nullptr);
  if (g_state.wanted) TakeAgain();
  g_state.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Stopped by a signal this program could not see (SIGSTOP), or continued in the foreground
  // after a stop in the background.
  if (g_state.wanted) TakeAgain();
  g_state.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_state.resized = 1;
  Wake();
  errno = saved_errno;
}

constexpr int kEndingSignals[] = {
    SIGINT,
    SIGTERM,
    SIGHUP,
    SIGQUIT,
    SIGABRT,
#if !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers these are theirs to report.
    SIGSEGV,
    SIGBUS,
    SIGFPE,
    SIGILL,
#endif
};

// The other signals whose default action ends the program. Each is taken only while it has
// that default: one the program ignores (SIGPIPE, and SIGXFSZ, so that a write past the file
// size limit fails and is reported) or that other code handles does not end it.
constexpr int kEndingByDefault[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGSYS, SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Whether `sig` is at its default action (neither ignored nor handled).
bool AtDefault(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_DFL;
}

// Sets the handler of `sig`; true when it was set, the one it replaced then in `replaced`.
bool Install(int sig, void (*handler)(int), int flags, struct sigaction* replaced = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return ::sigaction(sig, &action, replaced) == 0;
}

}  // namespace

bool TerminalNoted() { return g_instance; }

void NoteTerminal(const TerminalNote& note) {
  g_instance = true;
  g_state.terminal = note;
  g_state.resized = 0;
  g_state.continued = 0;
}

void ForgetTerminal() noexcept {
  g_state.terminal.wake_read = g_state.terminal.wake_write = -1;
  g_instance = false;
}

std::size_t HandledSignalsAtMost() {
  // Those of the two lists above, the realtime signals, SIGTSTP, SIGCONT and SIGWINCH.
  return std::size(kEndingSignals) + std::size(kEndingByDefault) +
         static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1) + 3;
}

void TakeSignals(std::vector<ReplacedHandler>& replaced_handlers) noexcept {
  auto take = [&replaced_handlers](int sig, void (*handler)(int), int flags) {
    ReplacedHandler replaced{sig, {}};
    // Room for every handler was made beforehand: nothing here throws.
    if (Install(sig, handler, flags, &replaced.action)) replaced_handlers.push_back(replaced);
  };
  for (int sig : kEndingSignals) take(sig, OnFatalSignal, 0);
  for (int sig : kEndingByDefault) {
    if (AtDefault(sig)) take(sig, OnFatalSignal, 0);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    if (AtDefault(sig)) take(sig, OnFatalSignal, 0);
  }
  take(SIGTSTP, OnStopSignal, SA_RESTART);
  take(SIGCONT, OnContinue, SA_RESTART);
  take(SIGWINCH, OnResize, SA_RESTART);
}

void GiveSignalsBack(std::vector<ReplacedHandler>& replaced_handlers) noexcept {
  for (auto replaced = replaced_handlers.rbegin(); replaced != replaced_handlers.rend();
       ++replaced) {
    ::sigaction(replaced->signal, &replaced->action, nullptr);
  }
  replaced_handlers.clear();
}

bool Taken() { return g_state.taken != 0; }

void SetWanted(bool wanted) { g_state.wanted = wanted ? 1 : 0; }

void TakeAgain() {
  if (!InForeground()) return;
  SetModes(g_state.terminal.raw, TCSADRAIN);
  WriteRaw(g_state.terminal.out_fd, kEnter, sizeof kEnter - 1);
  g_state.taken = 1;
}

void GiveBack() {
  if (!g_state.taken) return;
  g_state.taken = 0;
  Leave();
}

void LendToShell() {
  g_state.lent = g_state.taken;
  g_state.wanted = 0;
  g_state.taken = 0;
}

void EndLoan() { g_state.lent = 0; }

bool ContinuedOrResized() { return g_state.continued || g_state.resized; }

void ClearNotes() {
  g_state.continued = 0;
  g_state.resized = 0;
}

bool InForeground() {
  const pid_t foreground = ::tcgetpgrp(g_state.terminal.in_fd);
  return foreground == -1 || foreground == ::getpgrp();
}

void WriteRaw(int fd, const char* bytes, std::size_t length) {
  // The write loop of the signal handlers' path, async-signal-safe as `WriteAll` of fd_io is
  // not (that may call a function object).
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

int WakeReadEnd() { return g_state.terminal.wake_read; }

void DrainWakes() {
  ReadAll(g_state.terminal.wake_read, [](std::string_view) {});
}

}  // namespace reelbox::signal_path

namespace reelbox {

ShellOnTerminal::ShellOnTerminal(pid_t shell) { signal_path::g_state.shell = shell; }

ShellOnTerminal::~ShellOnTerminal() { signal_path::g_state.shell = 0; }

void NoteChildGroup(pid_t group) noexcept { signal_path::g_state.child_group = group; }

void ForgetChildGroup() noexcept { signal_path::g_state.child_group = 0; }

}  // namespace reelbox
