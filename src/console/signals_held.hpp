#pragma once

#include <signal.h>

#include <initializer_list>

namespace reelbox {

/// A set of signals: those given.
sigset_t SignalSet(std::initializer_list<int> signals) noexcept;
/// Every signal (SIGKILL and SIGSTOP, which nothing can hold, among them).
sigset_t AllSignals() noexcept;

/// Holds back a set of signals for as long as it lives (`pthread_sigmask`), and puts back the
/// mask it found when it goes: a signal held that came meanwhile is delivered then. Every call
/// here is async-signal-safe, so the signal handlers use it too.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& signals) noexcept;
  explicit SignalsHeld(std::initializer_list<int> signals) noexcept
      : SignalsHeld(SignalSet(signals)) {}
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  /// A signal held that has come meanwhile (delivered when this goes); 0 for none.
  int Pending() const noexcept;

 private:
  sigset_t held_{};
  sigset_t previous_{};
};

}  // namespace reelbox
