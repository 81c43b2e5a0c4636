#pragma once

#include <signal.h>

namespace reelbox::tool {

/// While it lives, the signals that end a program from its terminal or by `kill` (SIGINT,
/// SIGTERM, SIGHUP, SIGQUIT) wait, so that an import that has begun to write a data file
/// finishes, or puts the file back, before one of them ends the program; they are
/// delivered once it goes.
class TerminationHeld {
 public:
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace reelbox::tool
