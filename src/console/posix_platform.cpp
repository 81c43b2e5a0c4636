#include "console/posix_platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "console/posix_terminal.hpp"

extern char** environ;

namespace reelbox {
namespace {

constexpr std::size_t kPrinterBuffer = 4096;

// Signals the program handles or ignores that a child must find as they were.
constexpr int kDefaultInChild[] = {SIGINT,   SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGTSTP, SIGCONT,
                                   SIGWINCH, SIGPIPE, SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

/// Spawn attributes for a child with default signal handling and nothing blocked.
class ChildAttributes {
 public:
  ChildAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : kDefaultInChild) sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~ChildAttributes() { posix_spawnattr_destroy(&attr_); }
  ChildAttributes(const ChildAttributes&) = delete;
  ChildAttributes& operator=(const ChildAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The longest first line of the spooler's error output that is kept.
constexpr std::size_t kLongestSaid = 512;
// How long a cancelled spooler has to end by itself before it is killed.
constexpr int kEndingSlices = 10;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

/// A descriptor that becomes readable once `child` has ended; none where the system has none
/// (the waits then look at the child once a slice).
UniqueFd WatchExit(pid_t child) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
#else
  (void)child;
  return UniqueFd();
#endif
}

/// Whether `child` has ended, leaving it to be reaped.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

}  // namespace

std::chrono::nanoseconds SystemClock::Now() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

std::tm SystemClock::LocalTime() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string candidate(end > start ? dirs.substr(start, end - start) : std::string_view("."));
    candidate += '/';
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end >= dirs.size()) return {};
    start = end + 1;
  }
}

SpoolerPrinter::SpoolerPrinter(std::chrono::milliseconds stall_limit) : stall_limit_(stall_limit) {}

SpoolerPrinter::~SpoolerPrinter() {
  try {
    Close();
  } catch (const PlatformError&) {
  }
  EndSpooler();
}

void SpoolerPrinter::Open(const std::string& device) {
  Close();
  // Every job goes to the spooler's default destination, whatever the device's name.
  std::vector<std::string> args;
  std::string program = FindOnPath("lp");
  if (!program.empty()) {
    args = {"lp", "-s", "-t", "REELBOX"};
  } else if (!(program = FindOnPath("lpr")).empty()) {
    args = {"lpr", "-T", "REELBOX"};
  } else {
    throw PlatformError(error::kDeviceUnavailable, "no print spooler (lp or lpr) for " + device);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Pipe input = MakePipe(O_CLOEXEC);
  if (!input.read_end) ThrowErrno(errno, "printer pipe");
  Pipe errors = MakePipe(O_CLOEXEC);
  if (!errors.read_end) ThrowErrno(errno, "printer pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read_end.get(), STDIN_FILENO);
  // The spooler's own messages ("request id is ...") must not land on the screen; what it
  // says on its error output is kept to tell the user why it failed.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.write_end.get(), STDERR_FILENO);
  ChildAttributes attributes;
  pid_t child = -1;
  const int failed =
      ::posix_spawn(&child, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spooler has its ends of the pipes now: the program's copies of them go, so that the
  // end of its error output shows.
  input.read_end.reset();
  errors.write_end.reset();
  if (failed != 0) throw PlatformError(error::kDeviceUnavailable, "cannot start " + program);
  child_ = child;
  pipe_ = std::move(input.write_end);
  errors_ = std::move(errors.read_end);
  // The program never blocks on the spooler: it waits in slices and asks in between.
  SetNonBlocking(pipe_.get());
  SetNonBlocking(errors_.get());
  exit_watch_ = WatchExit(child_);
  buffer_.clear();
  said_.clear();
  said_line_ = false;
}

void SpoolerPrinter::Write(std::string_view bytes) {
  if (!pipe_) throw PlatformError(error::kBadFileNameOrNumber, "printer not open");
  buffer_.append(bytes);
  if (buffer_.size() >= kPrinterBuffer) Flush();
}

void SpoolerPrinter::Flush() {
  if (!pipe_) return;
  BeginWait();
  std::size_t taken = 0;  // by the spooler, at the last look
  const IoResult sent = WriteAll(pipe_.get(), buffer_, [&](std::size_t written) {
    if (written > taken) {
      taken = written;
      last_progress_ = std::chrono::steady_clock::now();
    }
    AwaitSpooler(true);
  });
  if (sent.error != 0) {
    // The spooler no longer reads: it has failed, and what it says tells why.
    FailedAfterItStopped(std::string("printing: ") + std::strerror(sent.error));
  }
  buffer_.clear();
}

void SpoolerPrinter::Close() {
  if (child_ < 0) return;
  Flush();
  pipe_.reset();
  BeginWait();
  const int status = AwaitEnd();
  ReadWhatItSays();
  const std::string said = WhatItSaid();
  Release();
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw PlatformError(error::kDeviceIoError, "the print spooler did not take the job", said);
  }
}

void SpoolerPrinter::BeginWait() {
  wait_start_ = last_progress_ = last_ask_ = std::chrono::steady_clock::now();
}

void SpoolerPrinter::AwaitSpooler(bool for_room) {
  pollfd fds[2];
  nfds_t count = 0;
  if (for_room) fds[count++] = pollfd{pipe_.get(), POLLOUT, 0};
  if (!for_room && exit_watch_) fds[count++] = pollfd{exit_watch_.get(), POLLIN, 0};
  const nfds_t said_at = count;
  if (errors_) fds[count++] = pollfd{errors_.get(), POLLIN, 0};
  const int ready = ::poll(fds, count, static_cast<int>(kWaitSlice.count()));
  if (ready > 0 && said_at < count && fds[said_at].revents != 0) ReadWhatItSays();
  // Room in the pipe, a reader gone, or the spooler ended: the caller sees which.
  const bool moved = ready > 0 && said_at > 0 && fds[0].revents != 0;
  const TimePoint now = std::chrono::steady_clock::now();
  if (moved && now - last_ask_ < kWaitSlice) return;
  last_ask_ = now;
  bool go_on = true;
  try {
    go_on = GoOn(now - wait_start_);
  } catch (...) {
    EndSpooler();
    throw;
  }
  if (!go_on) GiveUp("the print job was cancelled");
  if (!moved && now - std::max(wait_start_, last_progress_) >= stall_limit_) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", std::chrono::duration<double>(stall_limit_).count());
    GiveUp(std::string("the print spooler neither took a byte nor ended for ") + limit +
           " seconds");
  }
}

int SpoolerPrinter::AwaitEnd() {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      child_ = -1;
      return status;
    }
    if (done < 0 && errno != EINTR) {
      child_ = -1;
      return -1;
    }
    AwaitSpooler(false);
  }
}

void SpoolerPrinter::ReadWhatItSays() {
  if (!errors_) return;
  // All of it is read, so that the spooler never waits on a full pipe; its first line with
  // text is kept.
  const IoResult read = ReadAll(errors_.get(), [this](std::string_view piece) {
    for (const char ch : piece) {
      if (said_line_) break;
      if (ch == '\n') {
        said_line_ = !WhatItSaid().empty();
        if (!said_line_) said_.clear();
      } else if (said_.size() < kLongestSaid) {
        said_ += ch;
      }
    }
  });
  if (read.ended) errors_.reset();  // nothing more will come
}

std::string SpoolerPrinter::WhatItSaid() const {
  return said_.find_first_not_of(" \t\r") == std::string::npos ? std::string() : said_;
}

void SpoolerPrinter::FailedAfterItStopped(const std::string& detail) {
  pipe_.reset();
  buffer_.clear();
  BeginWait();
  AwaitEnd();
  ReadWhatItSays();
  const std::string said = WhatItSaid();
  Release();
  throw PlatformError(error::kDeviceIoError, detail, said);
}

void SpoolerPrinter::GiveUp(const std::string& detail) {
  EndSpooler();
  throw PlatformError(error::kDeviceIoError, detail, WhatItSaid());
}

void SpoolerPrinter::EndSpooler() noexcept {
  pipe_.reset();
  buffer_.clear();
  if (child_ > 0) {
    // The spooler may end its job tidily; one that does not in a moment is killed. Until it
    // is reaped its number cannot go to another process.
    ::kill(child_, SIGTERM);
    ::kill(child_, SIGCONT);  // a stopped spooler must run to end
    for (int i = 0; i < kEndingSlices && !HasEnded(child_); ++i) {
      pollfd fd{exit_watch_.get(), POLLIN, 0};
      ::poll(&fd, exit_watch_ ? 1 : 0, static_cast<int>(kWaitSlice.count()));
    }
    ::kill(child_, SIGKILL);
    WaitFor(child_);
    child_ = -1;
  }
  ReadWhatItSays();
  Release();
}

void SpoolerPrinter::Release() noexcept {
  pipe_.reset();
  errors_.reset();
  exit_watch_.reset();
  buffer_.clear();
}

void PosixShell::Run() {
  const char* shell = std::getenv("SHELL");
  std::string program = (shell && *shell) ? shell : "/bin/sh";
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  // As system() does: Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT) are for the shell, not for us.
  struct sigaction ignore {};
  struct sigaction old_int {};
  struct sigaction old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  // The shell is noted for the signals that end the program before one of them can come,
  // and until it has ended but is not yet reaped (so that its process id is not reused).
  sigset_t ending, old_mask;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &ending, &old_mask);
  ChildAttributes attributes;
  pid_t child = -1;
  std::optional<ShellOnTerminal> on_terminal;
  if (::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environ) == 0) {
    on_terminal.emplace(child);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (on_terminal) {
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    on_terminal.reset();
    WaitFor(child);
  }
  // An interactive shell may have moved the terminal to its own process group; take it back.
  struct sigaction ignore_ttou {};
  struct sigaction old_ttou {};
  ignore_ttou.sa_handler = SIG_IGN;
  sigemptyset(&ignore_ttou.sa_mask);
  ::sigaction(SIGTTOU, &ignore_ttou, &old_ttou);
  if (::isatty(STDIN_FILENO)) ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
  ::sigaction(SIGTTOU, &old_ttou, nullptr);

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
}

}  // namespace reelbox
