#include "tool/ending_signals.hpp"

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

sigset_t EndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  // Those that another program or the terminal sends, or that come of a limit or a timer;
  // SIGXFSZ is ignored by reelbox-data (a file past `ulimit -f` is a write that fails).
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    if (LeftToItsDefault(signal)) sigaddset(&ending, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    if (LeftToItsDefault(signal)) sigaddset(&ending, signal);
  }
  return ending;
}

}  // namespace reelbox::tool
