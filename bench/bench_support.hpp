#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"

namespace reelbox::bench {

using SteadyTime = std::chrono::steady_clock::time_point;

/// Ends the benchmark run with a message when `condition` fails: a benchmark that cannot go
/// on stops at once rather than waiting for ever.
void Require(bool condition, const std::string& what);

// The temporary directories and data files of the tests.
using testing::TempDir;
using testing::WriteNumberedFile;

/// Reads a file through once in large blocks, as any plain reader would; the bytes read.
std::uint64_t ReadThrough(const std::filesystem::path& path);

/// Runs a program (searched on the PATH) with its output thrown away and waits for it; its
/// exit status.
int RunQuietly(const std::vector<std::string>& argv);

/// Processor time (user and system) this process has used so far, in seconds.
double ProcessorSeconds();

/// Processor time a single-threaded child process has used so far, in seconds, from /proc;
/// negative when it cannot be read.
double ProcessorSecondsOf(pid_t pid);

/// A line of /proc/PID/status as a number of KiB ("VmHWM", "VmRSS"); negative when absent.
long StatusKiB(pid_t pid, const std::string& field);

/// The far side of a pseudo-terminal of 80 x 25, the part a terminal emulator plays: a
/// thread of its own drains everything the program sends (so that the program never waits
/// on a full terminal), counts it and watches for texts; keys are typed into it.
class PtyPeer {
 public:
  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  /// The program's side, for a terminal in this process.
  int slave() const { return slave_; }
  /// Starts `argv` in `dir` as a child with the pseudo-terminal as its controlling terminal
  /// and standard input, output and error; closes this process's copy of the program's side.
  pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& dir);

  /// Sends bytes as if typed.
  void Type(std::string_view keys);
  /// Waits until `text` arrives (or has arrived since the previous text waited for); the
  /// time its last byte arrived. Ends the run when it does not come within `patience`.
  SteadyTime WaitFor(std::string_view text,
                     std::chrono::milliseconds patience = std::chrono::seconds(60));
  /// Waits until nothing has arrived for `quiet`; the time the last bytes arrived. What came
  /// so far is passed for `WaitFor`. Ends the run when the program does not fall quiet
  /// within a minute.
  SteadyTime WaitQuiet(std::chrono::milliseconds quiet);
  /// Bytes received so far.
  std::uint64_t BytesReceived() const;

 private:
  void Drain();

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;    // bytes not yet passed by a text waited for
  std::uint64_t base_ = 0;  // how many bytes came before those in `received_`
  std::uint64_t total_ = 0;
  // Each read's end, counted from the first byte, and when it came.
  std::vector<std::pair<std::uint64_t, SteadyTime>> chunks_;
  SteadyTime last_arrival_{};
  bool closed_ = false;
  int stop_pipe_[2] = {-1, -1};
};

}  // namespace reelbox::bench
