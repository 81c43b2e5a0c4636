#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace reelbox::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Reads what is there on `fd` into `into`; false once it has ended.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

ProgramRun RunLimited(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ProgramRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // In the child: only calls that are safe after a fork, then the program.
    ::setpgid(0, 0);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (child < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
  }
  ::setpgid(child, child);  // here too, so that the group is there before it is killed
  ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

  const auto deadline = Clock::now() + limit;
  bool out_open = true;
  bool err_open = true;
  bool ended = false;
  Clock::time_point ended_at;
  for (;;) {
    pollfd watch[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                       {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    ::poll(watch, 2, 50);
    if (out_open) out_open = ReadSome(out_pipe[0], run.out);
    if (err_open) err_open = ReadSome(err_pipe[0], run.err);
    if (!ended) {
      // Whether it has ended, without reaping it: its id stays its group's until then.
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child) {
        ended = true;
        ended_at = Clock::now();
      }
    }
    // Done when it has ended and its outputs are closed, or a while after it ended when a
    // helper of it keeps them open.
    if (ended && ((!out_open && !err_open) || Clock::now() - ended_at > std::chrono::seconds(2))) {
      break;
    }
    if (Clock::now() >= deadline) {
      run.timed_out = true;
      break;
    }
  }
  // Whatever it left running, and the program itself when its time is up.
  ::kill(-child, SIGKILL);
  const auto drained_by = Clock::now() + std::chrono::seconds(2);
  while ((out_open || err_open) && Clock::now() < drained_by) {
    pollfd watch[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                       {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    ::poll(watch, 2, 50);
    if (out_open) out_open = ReadSome(out_pipe[0], run.out);
    if (err_open) err_open = ReadSome(err_pipe[0], run.err);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  run.status = StatusOf(wait_status);
  if (run.timed_out) {
    run.err += "\n[the program did not end within " + std::to_string(limit.count()) +
               " ms and was killed]";
  }
  return run;
}

ChildProgram::ChildProgram(const ChildOptions& options) {
  // Everything the child needs is made before the fork: after it, only calls that are safe.
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = options.environment;
  std::vector<char*> envp;
  for (std::string& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string directory = options.directory.string();
  const std::string log = options.log.empty() ? "/dev/null" : options.log.string();
  const int pass = options.pass_fd;
  if (argv[0] == nullptr) return;

  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (nothing < 0 || out < 0 || ::dup2(nothing, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(out, 2) < 0) {
      ::_exit(126);
    }
    if (pass >= 0) {
      if (pass == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else if (::dup2(pass, 3) < 0) {
        ::_exit(126);
      }
    }
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (child < 0) return;
  ::setpgid(child, child);  // here too, so that the group is there before it is ended
  pid_ = child;
}

bool ChildProgram::Running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  return !(::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_);
}

int ChildProgram::End() noexcept {
  if (pid_ <= 0) return status_;
  // The group is asked first; its leader, not yet reaped, keeps the group's number ours.
  ::kill(-pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (Running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  int wait_status = 0;
  while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
  status_ = StatusOf(wait_status);
  pid_ = -1;
  return status_;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& without,
                                         const std::vector<std::string>& extra) {
  std::vector<std::string> settings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string setting = *e;
    const std::string name = setting.substr(0, setting.find('='));
    bool dropped = false;
    for (const std::string& w : without) dropped = dropped || name == w;
    for (const std::string& x : extra) dropped = dropped || x.substr(0, x.find('=')) == name;
    if (!dropped) settings.push_back(setting);
  }
  settings.insert(settings.end(), extra.begin(), extra.end());
  return settings;
}

}  // namespace reelbox::testing
