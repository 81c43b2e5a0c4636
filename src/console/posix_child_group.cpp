#include "console/posix_child_group.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/posix_signal_path.hpp"
#include "console/signals_held.hpp"

extern char** environ;

namespace reelbox {
namespace {

// Signals the program handles or ignores that a child must find as they were. (A handler is
// reset by exec anyway; an ignored signal is not.)
constexpr int kDefaultInChild[] = {SIGINT,   SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGTSTP, SIGCONT,
                                   SIGWINCH, SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGXFSZ};

// How often a wait for a group to end looks again where the system cannot tell at once.
constexpr int kLookEveryMs = 50;

/// A descriptor that becomes readable once `child` has ended; none where the system has none.
UniqueFd WatchExit(pid_t child) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
#else
  (void)child;
  return UniqueFd();
#endif
}

/// Spawn file actions that put the given descriptors (or /dev/null) on 0, 1 and 2.
class StreamActions {
 public:
  explicit StreamActions(const ChildGroup::Streams& streams) {
    posix_spawn_file_actions_init(&actions_);
    Put(streams.input, STDIN_FILENO, O_RDONLY);
    Put(streams.output, STDOUT_FILENO, O_WRONLY);
    Put(streams.errors, STDERR_FILENO, O_WRONLY);
  }
  ~StreamActions() { posix_spawn_file_actions_destroy(&actions_); }
  StreamActions(const StreamActions&) = delete;
  StreamActions& operator=(const StreamActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  void Put(int fd, int target, int null_mode) {
    if (fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, fd, target);
    } else {
      posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", null_mode, 0);
    }
  }
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildAttributes::ChildAttributes(bool own_group) {
  posix_spawnattr_init(&attr_);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kDefaultInChild) sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr_, &defaults);
  posix_spawnattr_setsigmask(&attr_, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attr_, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr_, flags);
}

ChildAttributes::~ChildAttributes() { posix_spawnattr_destroy(&attr_); }

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

ChildGroup::~ChildGroup() { End(); }

int ChildGroup::Start(const std::string& program, const std::vector<std::string>& args,
                      const Streams& streams, char* const* environment) {
  End();
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const StreamActions actions(streams);
  const ChildAttributes attributes(true);
  // No signal may end the program between the start and the note, or the child would be
  // left behind.
  const SignalsHeld held(AllSignals());
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, program.c_str(), actions.get(), attributes.get(),
                                   argv.data(), environment ? environment : environ);
  if (failed != 0) return failed;
  pid_ = child;
  NoteChildGroup(child);
  noted_ = true;
  exit_watch_ = WatchExit(child);
  return 0;
}

bool ChildGroup::HasEnded() const {
  if (pid_ <= 0) return true;
  siginfo_t info{};
  const int looked = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  return looked != 0 ? errno != EINTR : info.si_pid != 0;
}

std::optional<int> ChildGroup::Reap() {
  if (pid_ <= 0) return -1;
  if (!HasEnded()) return std::nullopt;
  Forget();
  const int status = WaitFor(pid_);
  pid_ = -1;
  exit_watch_.reset();
  return status;
}

void ChildGroup::End() noexcept {
  if (pid_ <= 0) return;
  // Until the child is reaped its number names the group, and cannot go to another.
  ::kill(-pid_, SIGTERM);
  ::kill(-pid_, SIGCONT);
  for (auto waited = std::chrono::milliseconds{0}; waited < kEndingGrace && !HasEnded();
       waited += std::chrono::milliseconds{kLookEveryMs}) {
    pollfd fd{exit_watch_.get(), POLLIN, 0};
    ::poll(&fd, exit_watch_ ? 1 : 0, kLookEveryMs);
  }
  ::kill(-pid_, SIGKILL);
  Forget();
  WaitFor(pid_);
  pid_ = -1;
  exit_watch_.reset();
}

void ChildGroup::Forget() noexcept {
  if (!noted_) return;
  ForgetChildGroup();
  noted_ = false;
}

}  // namespace reelbox
