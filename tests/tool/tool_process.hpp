#pragma once

// Running reelbox-data as users meet it: the built program in a child process, with its
// standard input from a pipe or a file, its output to a file such as /dev/full, as the
// ordinary user nobody (through setpriv) or with a limit on the size of files it writes;
// and code of the test in a mount namespace of its own, where it may mount a read-only
// view or a small file system without touching the rest of the machine.
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reelbox::testing {

/// One run of the program.
struct ToolInvocation {
  std::vector<std::string> args = {};
  std::filesystem::path directory = {};                   // where it runs; empty: here
  std::optional<std::string> input = {};                  // standard input through a pipe
  std::optional<std::filesystem::path> input_file = {};   // standard input from this file
  std::optional<std::filesystem::path> output_file = {};  // standard output to this file
  bool as_nobody = false;                                 // run as nobody:nogroup, through setpriv
  std::optional<rlim_t> file_size_limit = {};             // `ulimit -f`, in bytes
};

/// What the run gave: its exit status (128 + the signal's number when a signal ended it)
/// and what it wrote.
struct ToolOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

/// reelbox-data run in this process (`DataToolMain`), with what it wrote.
ToolOutcome RunInProcess(const std::vector<std::string>& args);

/// Runs the program and waits for it, at most 30 seconds (then it is killed, and the
/// outcome says so on `err`); the child is always reaped.
ToolOutcome RunTool(const ToolInvocation& run);

/// Why the program cannot be run as the ordinary user nobody here (not root, no setpriv,
/// or setpriv refused); empty when it can.
std::string WhyNoOrdinaryUser();

/// Runs `body` in a child process in a mount namespace of its own (as `unshare -m` does),
/// and gives what `body` returned; nothing, with `skipped` saying why, when no such
/// namespace can be had here (not root, or not allowed).
std::optional<std::string> InMountNamespace(const std::function<std::string()>& body,
                                            std::string& skipped);

/// Mounts `directory` on itself, read-only (in a mount namespace of the test's own); the
/// failure, or empty.
std::string MountReadOnly(const std::filesystem::path& directory);
/// Mounts a tmpfs of `bytes` bytes on `directory`; the failure, or empty.
std::string MountSmallDisk(const std::filesystem::path& directory, std::size_t bytes);

}  // namespace reelbox::testing
