#include "tool/tool_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "tool/data_tool.hpp"

namespace reelbox::testing {
namespace {

constexpr auto kTimeLimit = std::chrono::seconds(30);

/// Reads and writes the child's pipes until both outputs end or the time is up; false then.
bool Exchange(int input, std::string_view to_write, int out_fd, int err_fd, std::string& out,
              std::string& err) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  std::size_t written = 0;
  bool out_open = out_fd >= 0;
  bool err_open = err_fd >= 0;
  if (input >= 0 && to_write.empty()) {
    ::close(input);
    input = -1;
  }
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (input >= 0) ::close(input);
      return false;
    }
    pollfd watch[3] = {{out_open ? out_fd : -1, POLLIN, 0},
                       {err_open ? err_fd : -1, POLLIN, 0},
                       {input, POLLOUT, 0}};
    if (::poll(watch, 3, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[4096];
    for (int k = 0; k < 2; ++k) {
      if (watch[k].revents == 0) continue;
      const ssize_t n = ::read(watch[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (k == 0 ? out_open : err_open) = false;
      }
    }
    if (input >= 0 && watch[2].revents != 0) {
      const ssize_t n = ::write(input, to_write.data() + written, to_write.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == to_write.size()) {
        ::close(input);
        input = -1;
      }
    }
  }
  if (input >= 0) ::close(input);
  return true;
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

ToolOutcome RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = DataToolMain(args, out, err);
  return {status, out.str(), err.str()};
}

ToolOutcome RunTool(const ToolInvocation& run) {
  int in_pipe[2] = {-1, -1};
  int out_pipe[2];
  int err_pipe[2];
  if ((run.input && ::pipe2(in_pipe, O_CLOEXEC) != 0) || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    return {-1, "", std::string("pipe: ") + std::strerror(errno)};
  }
  std::vector<std::string> argv;
  if (run.as_nobody) {
    argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  argv.push_back(REELBOX_DATA_BINARY);
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // In the child: only calls that are safe after a fork, then the program.
    if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) ::_exit(125);
    int input = in_pipe[0];
    if (run.input_file) input = ::open(run.input_file->c_str(), O_RDONLY);
    if (!run.input && !run.input_file) input = ::open("/dev/null", O_RDONLY);
    int output = out_pipe[1];
    if (run.output_file)
      output = ::open(run.output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(126);
    }
    if (run.file_size_limit) {
      const rlimit limit{*run.file_size_limit, *run.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  if (run.input) ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (run.input) ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  ToolOutcome outcome;
  const bool ended = Exchange(run.input ? in_pipe[1] : -1, run.input.value_or(""), out_pipe[0],
                              err_pipe[0], outcome.out, outcome.err);
  if (!ended) {
    ::kill(child, SIGKILL);
    outcome.err += "\n[the program did not end within 30 seconds and was killed]";
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = StatusOf(wait_status);
  return outcome;
}

std::string WhyNoOrdinaryUser() {
  if (::geteuid() != 0) return "only root can become the user nobody for this test";
  static const std::string why = [] {
    ToolInvocation probe;
    probe.args = {"--version"};
    probe.as_nobody = true;
    const ToolOutcome outcome = RunTool(probe);
    if (outcome.status == 127) return std::string("setpriv is not installed");
    if (outcome.status != 0) return "setpriv cannot become nobody here: " + outcome.err;
    return std::string();
  }();
  return why;
}

std::optional<std::string> InMountNamespace(const std::function<std::string()>& body,
                                            std::string& skipped) {
  if (::geteuid() != 0) {
    skipped = "only root may make a mount namespace and mount in it";
    return std::nullopt;
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    skipped = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string said;
    if (::unshare(CLONE_NEWNS) != 0) {
      said = std::string("skip:unshare of the mount namespace: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      said = std::string("skip:mounts made private: ") + std::strerror(errno);
    } else {
      try {
        said = "done:" + body();
      } catch (const std::exception& e) {
        said = std::string("done:exception: ") + e.what();
      }
    }
    std::size_t sent = 0;
    while (sent < said.size()) {
      const ssize_t n = ::write(report[1], said.data() + sent, said.size() - sent);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  std::string ignored;
  const bool ended = Exchange(-1, "", report[0], -1, said, ignored);
  if (!ended) ::kill(child, SIGKILL);
  ::close(report[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (said.starts_with("skip:")) {
    skipped = said.substr(5);
    return std::nullopt;
  }
  if (!said.starts_with("done:")) return "the child ended without a report: " + said;
  return said.substr(5);
}

std::string MountReadOnly(const std::filesystem::path& directory) {
  if (::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
          0) {
    return std::string("read-only bind mount: ") + std::strerror(errno);
  }
  return {};
}

std::string MountSmallDisk(const std::filesystem::path& directory, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("tmpfs mount: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace reelbox::testing
