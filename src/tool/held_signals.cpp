#include "tool/held_signals.hpp"

#include <initializer_list>

namespace reelbox::tool {
namespace {

/// Whether `signal` is left to its default, which ends the program.
bool LeftToItsDefault(int signal) {
  struct sigaction now {};
  return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_DFL;
}

}  // namespace

TerminationHeld::TerminationHeld() {
  sigemptyset(&held_);
  // Those that another program or the terminal sends, or that come of a limit or a timer;
  // SIGXFSZ is ignored by reelbox-data (a file past `ulimit -f` is a write that fails).
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    if (LeftToItsDefault(signal)) sigaddset(&held_, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    if (LeftToItsDefault(signal)) sigaddset(&held_, signal);
  }
  pthread_sigmask(SIG_BLOCK, &held_, &previous_);
}

TerminationHeld::~TerminationHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int TerminationHeld::Pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&held_, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

}  // namespace reelbox::tool
