#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/unique_fd.hpp"

namespace reelbox {

/// Spawn attributes for a child with default signal handling and nothing blocked, in the
/// program's process group or, with `own_group`, in a process group of its own.
class ChildAttributes {
 public:
  explicit ChildAttributes(bool own_group = false);
  ~ChildAttributes();
  ChildAttributes(const ChildAttributes&) = delete;
  ChildAttributes& operator=(const ChildAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

/// Waits for `child` to end and reaps it: its wait status, or -1 when it cannot be waited
/// for.
int WaitFor(pid_t child);

/// A child program in a process group of its own (a print spooler, or a question to one),
/// started with a fixed argument list and never through a shell. While it runs, a signal
/// that ends this program ends its whole group too; `End` ends the group from here. The
/// child is ended and reaped when this goes.
class ChildGroup {
 public:
  /// How long an ended group has to end by itself before what is left of it is killed.
  static constexpr std::chrono::milliseconds kEndingGrace{500};

  /// Where the child's standard input, output and error come from and go: a descriptor of
  /// this program, or -1 for /dev/null.
  struct Streams {
    int input = -1;
    int output = -1;
    int errors = -1;
  };

  ChildGroup() = default;
  ~ChildGroup();
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;

  /// Starts `program` with `args` (the first is its name) and `environment` (nullptr: this
  /// program's own). 0, or the `errno` value of why it could not start.
  int Start(const std::string& program, const std::vector<std::string>& args,
            const Streams& streams, char* const* environment = nullptr);
  /// Whether a child was started and is not yet reaped.
  bool Running() const { return pid_ > 0; }
  /// A descriptor that becomes readable once the child has ended; -1 where the system
  /// cannot tell (the waits then look at the child once a slice).
  int ExitWatch() const { return exit_watch_.get(); }
  /// Whether the child has ended (not yet reaped: its number still names its group).
  bool HasEnded() const;
  /// The child's wait status once it has ended, when it is reaped; nothing while it runs.
  /// -1 when it cannot be waited for.
  std::optional<int> Reap();
  /// Ends the whole group: SIGTERM (and SIGCONT, so that a stopped member runs to end), up
  /// to `kEndingGrace` for the child to end, then SIGKILL for whatever of the group is left,
  /// so that no process it started lives on; the child is reaped.
  void End() noexcept;

 private:
  void Forget() noexcept;

  pid_t pid_ = -1;
  UniqueFd exit_watch_;
  bool noted_ = false;  // noted for the signals that end the program
};

}  // namespace reelbox
