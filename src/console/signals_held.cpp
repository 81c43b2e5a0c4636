#include "console/signals_held.hpp"

#include <pthread.h>

namespace reelbox {

sigset_t SignalSet(std::initializer_list<int> signals) noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

sigset_t AllSignals() noexcept {
  sigset_t set;
  sigfillset(&set);
  return set;
}

SignalsHeld::SignalsHeld(const sigset_t& signals) noexcept : held_(signals) {
  ::pthread_sigmask(SIG_BLOCK, &held_, &previous_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int SignalsHeld::Pending() const noexcept {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&held_, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

}  // namespace reelbox
