#pragma once

// Programs that a test runs beside it: one run to its end within a time limit, or one that
// keeps running (a display server, a terminal emulator) until the test ends it. Either way
// every process of it is ended and reaped, whatever happens.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace reelbox::testing {

/// The program of that name on the PATH, or empty.
std::string OnPath(const std::string& name);

/// What a run of a program gave: its exit status (128 + the signal's number when a signal
/// ended it, -1 when it could not be run) and what it wrote; `timed_out` when it was
/// killed at its time limit.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  bool timed_out = false;
};

/// Runs a program (found on the PATH) in a process group of its own, with standard input
/// from /dev/null, for at most `limit`; then every process of the group is killed, and the
/// program reaped, whether it ended or not.
ProgramRun RunLimited(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

/// How a program that keeps running is started.
struct ChildOptions {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // the whole environment, NAME=value
  std::filesystem::path directory;       // where it runs; empty: here
  std::filesystem::path log;             // its standard output and error; empty: /dev/null
  int pass_fd = -1;                      // a descriptor it gets as its descriptor 3
};

/// A program running beside the test in a process group of its own, with standard input
/// from /dev/null. Ending it (or destroying it) ends every process of its group: asked with
/// SIGTERM, then killed when they have not ended within half a second.
class ChildProgram {
 public:
  /// Starts it; `Running()` tells whether that worked.
  explicit ChildProgram(const ChildOptions& options);
  ~ChildProgram() { End(); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t Pid() const { return pid_; }
  /// Whether it is still running (it is not reaped before `End`).
  bool Running() const;
  /// Ends its process group and reaps it; its exit status, as `ProgramRun::status`. Never
  /// throws: it runs when the program goes.
  int End() noexcept;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

/// The environment of this process without the settings named, plus `extra` (NAME=value).
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& without,
                                         const std::vector<std::string>& extra);

}  // namespace reelbox::testing
