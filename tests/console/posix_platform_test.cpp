#include "console/posix_platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/platform_error.hpp"
#include "console/posix_terminal.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;

/// A temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "reelbox-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

/// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

TEST(SpoolerPrinter, JobReachesTheSpoolerWhenItEnds) {
  TempDir dir;
  WriteScript(dir.path / "lp", "cat > \"" + (dir.path / "job").string() + "\"\necho request id is 1\n");
  ScopedEnv path("PATH", dir.path.string() + ":/usr/bin:/bin");
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("line one\r\n");
  printer.Write("\f");
  printer.Close();
  EXPECT_EQ(ReadAll(dir.path / "job"), "line one\r\n\f");
}

TEST(SpoolerPrinter, LprServesWhenLpIsMissing) {
  TempDir dir;
  WriteScript(dir.path / "lpr", "/bin/cat > \"" + (dir.path / "job").string() + "\"\n");
  ScopedEnv path("PATH", dir.path.string());
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("x");
  printer.Close();
  EXPECT_EQ(ReadAll(dir.path / "job"), "x");
}

TEST(SpoolerPrinter, NoSpoolerIsDeviceUnavailable) {
  TempDir dir;
  ScopedEnv path("PATH", dir.path.string());
  SpoolerPrinter printer;
  EXPECT_EQ(ErrorOf([&] { printer.Open("LPT1"); }), error::kDeviceUnavailable);
}

TEST(SpoolerPrinter, SpoolerThatFailsIsADeviceError) {
  TempDir dir;
  WriteScript(dir.path / "lp", "cat > /dev/null\nexit 1\n");
  ScopedEnv path("PATH", dir.path.string() + ":/usr/bin:/bin");
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("x");
  EXPECT_EQ(ErrorOf([&] { printer.Close(); }), error::kDeviceIoError);
}

TEST(SpoolerPrinter, SpoolerThatGoesAwayIsADeviceError) {
  TempDir dir;
  WriteScript(dir.path / "lp", "exit 0\n");
  ScopedEnv path("PATH", dir.path.string());
  std::signal(SIGPIPE, SIG_IGN);
  SpoolerPrinter printer;
  printer.Open("LPT1");
  ::usleep(100000);
  const int error = ErrorOf([&] {
    printer.Write(std::string(64 * 1024, 'x'));
    printer.Flush();
  });
  EXPECT_EQ(error, error::kDeviceIoError);
}

TEST(PosixShell, MissingShellReturns) {
  ScopedEnv shell("SHELL", "/no/such/shell");
  PosixShell runner;
  runner.Run();
  SUCCEED();
}

TEST(PosixShell, RunsTheShellAndWaitsForIt) {
  TempDir dir;
  WriteScript(dir.path / "fake-shell", "touch \"" + (dir.path / "ran").string() + "\"\n");
  ScopedEnv shell("SHELL", (dir.path / "fake-shell").string());
  PosixShell runner;
  runner.Run();
  EXPECT_TRUE(fs::exists(dir.path / "ran"));
}

TEST(FindOnPath, SearchesEachDirectory) {
  TempDir dir;
  fs::create_directory(dir.path / "a");
  WriteScript(dir.path / "a" / "tool", "");
  ScopedEnv path("PATH", (dir.path / "none").string() + ":" + (dir.path / "a").string());
  EXPECT_EQ(FindOnPath("tool"), (dir.path / "a" / "tool").string());
  EXPECT_EQ(FindOnPath("other"), "");
}

// --- The program on the command line and in a terminal ----------------------------------

struct Result {
  int status = -1;
  std::string out;
};

Result RunWithoutTerminal(const std::vector<std::string>& args) {
  std::string command = REELBOX_BINARY;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " </dev/null 2>&1";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) result.out += buf;
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ProgramCommandLine, Cases) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{}, 1, "must be a terminal"},
      {{"--help"}, 0, "usage: reelbox"},
      {{"--version"}, 0, "reelbox 1.2"},
      {{"--bogus"}, 2, "unknown argument '--bogus'"},
      {{"VIDEO1.DAT"}, 2, "usage: reelbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const Result r = RunWithoutTerminal(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

TEST(ProgramInATerminal, RunsFromTitleToExitAndGivesTheTerminalBack) {
  TempDir dir;
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(REELBOX_BINARY, REELBOX_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  auto read_until = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
      }
    }
    return seen.find(text) != std::string::npos;
  };
  auto send = [&](const char* keys) {
    ASSERT_EQ(::write(master, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
  };
  EXPECT_TRUE(read_until("\x1b[?1049h")) << seen;
  EXPECT_TRUE(read_until("Press Any key...")) << seen;
  send(" ");
  EXPECT_TRUE(read_until("Main Menu")) << seen;
  send("8\r");
  EXPECT_TRUE(read_until("Quit?")) << seen;
  send("y");
  EXPECT_TRUE(read_until("Thanks for using REELBOX")) << seen;
  send(" ");
  EXPECT_TRUE(read_until(PosixTerminal::LeaveSequence())) << seen;

  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(child, &status, WNOHANG);
    if (done == 0) ::usleep(50000);
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the program did not end";
  }
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace reelbox
