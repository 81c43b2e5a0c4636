#include "console/pty_program.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "console/fd_io.hpp"

namespace reelbox::testing {

PtyProgram::PtyProgram(const std::filesystem::path& directory, const Environment& environment,
                       const std::vector<std::string>& arguments) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  child_ = ::forkpty(&master, nullptr, nullptr, &size);
  master_.reset(master);
  if (child_ == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    for (const char* name : {"LC_ALL", "LC_CTYPE", "NO_COLOR"}) ::unsetenv(name);
    for (const auto& [name, value] : environment) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::vector<char*> argv;
    std::string program = REELBOX_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(REELBOX_BINARY, argv.data());
    ::_exit(127);
  }
}

PtyProgram::~PtyProgram() {
  if (child_ > 0 && Wait() == -1) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
}

bool PtyProgram::ReadUntil(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen_.find(text, mark_) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master_.get(), POLLIN, 0};
    if (::poll(&fd, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n <= 0) break;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
  }
  const std::size_t at = seen_.find(text, mark_);
  if (at == std::string::npos) return false;
  mark_ = at + text.size();
  return true;
}

void PtyProgram::Settle() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master_.get(), POLLIN, 0};
    if (::poll(&fd, 1, 300) <= 0) return;
    char buf[4096];
    const ssize_t n = ::read(master_.get(), buf, sizeof buf);
    if (n <= 0) return;
    seen_.append(buf, static_cast<std::size_t>(n));
  }
}

void PtyProgram::Send(const std::string& keys) {
  ASSERT_EQ(WriteAll(master_.get(), keys).error, 0);
}

int PtyProgram::Wait() {
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      child_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::usleep(50000);
  }
  return -1;
}

}  // namespace reelbox::testing
