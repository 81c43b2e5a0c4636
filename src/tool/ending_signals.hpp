#pragma once

#include <signal.h>

namespace reelbox::tool {

/// The signals whose default is to end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
/// SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT
/// and the real-time signals), those left to their default: a signal that the program was
/// started with ignored (as `nohup` ignores SIGHUP) stays out, and the faults that the
/// processor raises are never in it. An import that has begun to write a data file holds
/// them (`SignalsHeld`), asks `Pending` between its writes and puts the file back when one
/// has come; the signals held are delivered once the hold goes.
sigset_t EndingSignals();

}  // namespace reelbox::tool
