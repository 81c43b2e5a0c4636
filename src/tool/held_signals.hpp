#pragma once

#include <signal.h>

namespace reelbox::tool {

/// While it lives, the signals whose default is to end the program wait (SIGINT, SIGTERM,
/// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
/// SIGPWR, SIGSTKFLT and the real-time signals), those left to their default: a signal that
/// the program was started with ignored (as `nohup` ignores SIGHUP) stays ignored, and the
/// faults that the processor raises are never held. An import that has begun to write a
/// data file asks `Pending` between its writes and puts the file back when one has come;
/// the signals held are delivered once it goes.
class TerminationHeld {
 public:
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

  /// A signal held that has come meanwhile (it ends the program when this goes); 0 for none.
  int Pending() const;

 private:
  sigset_t previous_{};
  sigset_t held_{};
};

}  // namespace reelbox::tool
