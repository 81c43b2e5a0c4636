#include "bench_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace reelbox::bench {
namespace {

/// Terminal bytes with the escape character shown as \e, for a message.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void Require(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

std::uint64_t ReadThrough(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Require(fd >= 0, "cannot open " + path.string());
  static char buffer[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    Require(n >= 0, "cannot read " + path.string());
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return total;
}

int RunQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Require(failed == 0, "cannot start " + argv[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessorSecondsOf(pid_t pid) {
  // The scheduler's count in nanoseconds where the kernel keeps it; else clock ticks.
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (sched >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name in parentheses may hold blanks; the fields after it are plain.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

PtyPeer::PtyPeer() {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Require(::openpty(&master_, &slave_, nullptr, nullptr, &size) == 0,
          "cannot open a pseudo-terminal");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  Require(::pipe2(stop_pipe_, O_CLOEXEC) == 0, "cannot make a pipe");
  reader_ = std::thread([this] { Drain(); });
}

PtyPeer::~PtyPeer() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
  reader_.join();
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
  if (slave_ >= 0) ::close(slave_);
  ::close(master_);
}

pid_t PtyPeer::Spawn(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  const pid_t pid = ::fork();
  Require(pid >= 0, "cannot fork");
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(slave_, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) std::_Exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::setenv("TERM", "xterm-256color", 1);
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  ::close(slave_);
  slave_ = -1;
  return pid;
}

void PtyPeer::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    Require(n > 0, "cannot type into the pseudo-terminal");
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyPeer::Drain() {
  char buffer[1 << 16];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    const SteadyTime now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (n <= 0) {
      // The program's side is closed everywhere (the child ended): nothing more comes.
      closed_ = true;
      arrived_.notify_all();
      break;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
    total_ += static_cast<std::uint64_t>(n);
    chunks_.push_back({total_, now});
    last_arrival_ = now;
    arrived_.notify_all();
  }
}

SteadyTime PtyPeer::WaitFor(std::string_view text, std::chrono::milliseconds patience) {
  const SteadyTime deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = received_.find(text, from);
    if (at != std::string::npos) {
      // The time of the read that brought the text's last byte.
      const std::uint64_t end = base_ + at + text.size();
      const auto chunk = std::find_if(chunks_.begin(), chunks_.end(),
                                      [end](const auto& c) { return c.first >= end; });
      const SteadyTime when = chunk->second;
      received_.erase(0, at + text.size());
      base_ = end;
      chunks_.erase(chunks_.begin(), chunk);
      return when;
    }
    from = received_.size() >= text.size() ? received_.size() - text.size() + 1 : 0;
    Require(!closed_, "the program ended before '" + std::string(text) + "' came");
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout &&
        received_.find(text, from) == std::string::npos) {
      Require(false, "'" + std::string(text) + "' did not come; the last bytes that came:\n" +
                         Printable(received_.substr(received_.size() -
                                                    std::min<std::size_t>(received_.size(), 600))));
    }
  }
}

SteadyTime PtyPeer::WaitQuiet(std::chrono::milliseconds quiet) {
  const SteadyTime deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Require(std::chrono::steady_clock::now() < deadline, "the program did not fall quiet");
    const std::uint64_t seen = total_;
    arrived_.wait_for(lock, quiet, [&] { return total_ != seen || closed_; });
    if (total_ == seen) {
      received_.clear();
      base_ = total_;
      chunks_.clear();
      return last_arrival_;
    }
  }
}

std::uint64_t PtyPeer::BytesReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

}  // namespace reelbox::bench
