#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace reelbox {

// Whether a print job the spooler took waits unseen in a stopped queue, as `lpstat` tells.

/// The destination the environment names for print jobs: LPDEST, else PRINTER (unless it
/// is "lp", which the spooler takes for no name), without an instance after a "/"; empty
/// when neither names one.
std::string DestinationFromEnvironment();

/// The default destination in the output of `lpstat -d` (in the C locale: "system default
/// destination: NAME"); empty when there is none.
std::string DefaultDestinationIn(std::string_view lpstat_output);

/// Whether the output of `lpstat -p` (in the C locale) says that the printer `name` is
/// stopped: disabled ("printer NAME disabled since ..."), paused, or holding new jobs.
bool StoppedIn(std::string_view lpstat_output, std::string_view name);

/// Asks `lpstat`, where it is on the PATH, whether the queue of the destination that print
/// jobs go to (the environment's, else the default) is stopped: its name when it is, else
/// empty. Run without a shell, in a process group of its own and in the C locale; `go_on` is
/// asked about every 50 ms with the time waited, and false, or `limit` passed, ends it with
/// no answer (empty).
std::string StoppedQueue(const std::function<bool(std::chrono::nanoseconds)>& go_on,
                         std::chrono::milliseconds limit);

}  // namespace reelbox
