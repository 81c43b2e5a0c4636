#include "console/posix_platform.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "console/posix_child_group.hpp"
#include "console/posix_signal_path.hpp"
#include "console/signals_held.hpp"

extern char** environ;

namespace reelbox {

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
    // Only a program counts: a directory of the name, or a file that cannot be run, is passed
    // over for the next place on the PATH.
    struct stat found {};
    if (::stat(candidate.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end >= dirs.size()) return {};
    start = end + 1;
  }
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
  ChildAttributes attributes;
  pid_t child = -1;
  std::optional<ShellOnTerminal> on_terminal;
  {
    const SignalsHeld held({SIGTERM, SIGHUP});
    if (::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environ) == 0) {
      on_terminal.emplace(child);
    }
  }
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
