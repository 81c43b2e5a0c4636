#include "console/posix_platform.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "console/platform_error.hpp"
#include "console/posix_terminal.hpp"

extern char** environ;

namespace reelbox {
namespace {

constexpr std::size_t kPrinterBuffer = 4096;

// Signals the program handles or ignores that a child must find as they were.
constexpr int kDefaultInChild[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGABRT,  SIGTSTP,
                                   SIGCONT, SIGWINCH, SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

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

SpoolerPrinter::~SpoolerPrinter() {
  try {
    Close();
  } catch (const PlatformError&) {
  }
}

void SpoolerPrinter::Open(const std::string& device) {
  Close();
  // The device name ("LPT1") names the printer of the original PC; here every job goes to
  // the spooler's default destination.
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

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno(errno, "printer pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // The spooler's own messages ("request id is ...") must not land on the screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildAttributes attributes;
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (failed != 0) {
    ::close(fds[1]);
    throw PlatformError(error::kDeviceUnavailable, "cannot start " + program);
  }
  child_ = child;
  pipe_ = fds[1];
  buffer_.clear();
}

void SpoolerPrinter::Write(std::string_view bytes) {
  if (pipe_ < 0) throw PlatformError(error::kBadFileNameOrNumber, "printer not open");
  buffer_.append(bytes);
  if (buffer_.size() >= kPrinterBuffer) Flush();
}

void SpoolerPrinter::Flush() {
  if (pipe_ < 0) return;
  const char* data = buffer_.data();
  std::size_t length = buffer_.size();
  while (length > 0) {
    const ssize_t n = ::write(pipe_, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      Abandon();
      throw PlatformError(error::kDeviceIoError, std::string("printing: ") + std::strerror(saved));
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void SpoolerPrinter::Abandon() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (child_ > 0) WaitFor(child_);
  child_ = -1;
  buffer_.clear();
}

void SpoolerPrinter::Close() {
  if (pipe_ < 0) return;
  Flush();
  ::close(pipe_);
  pipe_ = -1;
  const int status = WaitFor(child_);
  child_ = -1;
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw PlatformError(error::kDeviceIoError, "the print spooler did not take the job");
  }
}

void PosixShell::Run() {
  const char* shell = std::getenv("SHELL");
  std::string program = (shell && *shell) ? shell : "/bin/sh";
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  // As system() does: the keyboard's interrupt and quit are for the shell, not for us.
  struct sigaction ignore {}, old_int{}, old_quit{};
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
  struct sigaction ignore_ttou {}, old_ttou{};
  ignore_ttou.sa_handler = SIG_IGN;
  sigemptyset(&ignore_ttou.sa_mask);
  ::sigaction(SIGTTOU, &ignore_ttou, &old_ttou);
  if (::isatty(STDIN_FILENO)) ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
  ::sigaction(SIGTTOU, &old_ttou, nullptr);

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
}

}  // namespace reelbox
