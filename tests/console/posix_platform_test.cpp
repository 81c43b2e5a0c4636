#include "console/posix_platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "console/posix_terminal.hpp"
#include "console/unique_fd.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_bytes.hpp"

namespace reelbox {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteScript;

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PosixShell, MissingShellReturns) {
  ScopedEnv shell("SHELL", "/no/such/shell");
  struct sigaction ctrl_c_before = {};
  struct sigaction ctrl_backslash_before = {};
  struct sigaction ctrl_c_after = {};
  struct sigaction ctrl_backslash_after = {};
  ::sigaction(SIGINT, nullptr, &ctrl_c_before);
  ::sigaction(SIGQUIT, nullptr, &ctrl_backslash_before);
  PosixShell runner;
  runner.Run();
  // It comes back with no child left behind and Ctrl-C and Ctrl-\ handled as before.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ::sigaction(SIGINT, nullptr, &ctrl_c_after);
  ::sigaction(SIGQUIT, nullptr, &ctrl_backslash_after);
  EXPECT_EQ(ctrl_c_after.sa_handler, ctrl_c_before.sa_handler);
  EXPECT_EQ(ctrl_backslash_after.sa_handler, ctrl_backslash_before.sa_handler);
}

TEST(PosixShell, RunsTheShellAndWaitsForIt) {
  TempDir dir;
  WriteScript(dir.path() / "fake-shell", "touch \"" + (dir.path() / "ran").string() + "\"\n");
  ScopedEnv shell("SHELL", (dir.path() / "fake-shell").string());
  PosixShell runner;
  runner.Run();
  EXPECT_TRUE(fs::exists(dir.path() / "ran"));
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
      {{"--help", "extra"}, 2, "usage: reelbox"},
      {{"--version", "extra"}, 2, "usage: reelbox"},
      {{"--help", "--version"}, 2, "usage: reelbox"},
      {{"-h", "-h"}, 2, "usage: reelbox"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    SCOPED_TRACE(name.empty() ? "(none)" : name);
    const Result r = RunWithoutTerminal(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

/// Settings of the environment for a program: a value, or none to unset the variable.
using Environment = std::vector<std::pair<const char*, std::optional<std::string>>>;

/// The program on a pseudo-terminal of 80 x 25, started in a directory (in an xterm with a
/// UTF-8 locale and colours, unless `environment` says otherwise); the test reads all it
/// writes and types keys.
class PtyProgram {
 public:
  explicit PtyProgram(const fs::path& directory, const Environment& environment = {}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    child_ = ::forkpty(&master, nullptr, nullptr, &size);
    master_.reset(master);
    if (child_ == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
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
      ::execl(REELBOX_BINARY, REELBOX_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    if (child_ > 0 && Wait() == -1) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  /// Reads until `text` has come (since the start), or 20 seconds have passed.
  bool ReadUntil(const std::string& text) {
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
  /// Reads until nothing more comes for a moment: the program waits for a key again. (Only
  /// changed cells are sent, so a text on screen need not come in one piece.)
  void Settle() {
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
  void Send(const std::string& keys) { ASSERT_EQ(WriteAll(master_.get(), keys).error, 0); }
  /// The exit status, after up to 10 seconds; -1 when it did not end.
  int Wait() {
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
  const std::string& Seen() const { return seen_; }
  pid_t Pid() const { return child_; }
  int master() const { return master_.get(); }

 private:
  pid_t child_ = -1;
  UniqueFd master_;
  std::string seen_;
  std::size_t mark_ = 0;
};

TEST(ProgramInATerminal, RunsFromTitleToExitAndGivesTheTerminalBack) {
  TempDir dir;
  PtyProgram program(dir.path());
  EXPECT_TRUE(program.ReadUntil("\x1b[?1049h")) << program.Seen();
  EXPECT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
  program.Send(" ");
  EXPECT_TRUE(program.ReadUntil("Main Menu")) << program.Seen();
  program.Send("8\r");
  EXPECT_TRUE(program.ReadUntil("Quit?")) << program.Seen();
  program.Send("y");
  EXPECT_TRUE(program.ReadUntil("Thanks for using REELBOX")) << program.Seen();
  program.Send(" ");
  EXPECT_TRUE(program.ReadUntil(PosixTerminal::LeaveSequence())) << program.Seen();
  EXPECT_EQ(program.Wait(), 0);
}

TEST(ProgramInATerminal, HostileDataNeverReachesTheTerminalAsControlBytes) {
  TempDir dir;
  std::string slot;
  for (int b = 0; b < 32; ++b) slot += static_cast<char>(b);
  slot +=
      "\x7f\x1b[2J\x1b]0;owned\x07\x1b"
      "c\x9b"
      "31m";
  slot.resize(360, '\x1b');
  std::ofstream(dir.path() / "VIDEO1.DAT", std::ios::binary) << slot << slot;
  PtyProgram program(dir.path());
  ASSERT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
  // Title, search for all, both records, the final screen, then QUIT.
  for (const char* keys : {" ", "2\r", "\r", "\r", "n", "n", " ", "8\r", "y"}) {
    program.Settle();
    program.Send(keys);
  }
  ASSERT_TRUE(program.ReadUntil("Thanks for using REELBOX")) << program.Seen();
  EXPECT_NE(program.Seen().find("viewed records:"), std::string::npos);  // the browser was shown
  program.Send(" ");
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(testing::FirstStrayControlByte(program.Seen()), "");
}

TEST(ProgramInATerminal, ATerminalThatCannotPlaceTheCursorIsToldAndNotTaken) {
  struct Case {
    const char* name;
    std::optional<std::string> term;
  };
  const Case cases[] = {{"TERM=dumb", "dumb"},
                        {"TERM unset", std::nullopt},
                        {"TERM empty", ""},
                        {"TERM=unknown", "unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyProgram program(dir.path(), {{"TERM", c.term}});
    EXPECT_EQ(program.Wait(), 1);
    program.Settle();
    EXPECT_NE(program.Seen().find("cannot show a full screen"), std::string::npos)
        << program.Seen();
    EXPECT_EQ(program.Seen().find('\x1b'), std::string::npos) << program.Seen();
  }
}

TEST(ProgramInATerminal, InACLocaleHostileDataSendsOnlyAsciiAndOurOwnSequences) {
  TempDir dir;
  std::string slot;
  for (int b = 0; b < 256; ++b) slot += static_cast<char>(b);
  slot.resize(360, '\xDB');
  std::ofstream(dir.path() / "VIDEO1.DAT", std::ios::binary) << slot << slot;
  PtyProgram program(dir.path(), {{"LANG", "C"}});
  ASSERT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
  for (const char* keys : {" ", "2\r", "\r", "\r", "n", "n", " ", "8\r", "y"}) {
    program.Settle();
    program.Send(keys);
  }
  ASSERT_TRUE(program.ReadUntil("Thanks for using REELBOX")) << program.Seen();
  EXPECT_NE(program.Seen().find("viewed records:"), std::string::npos);  // the browser was shown
  program.Send(" ");
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(testing::FirstStrayControlByte(program.Seen()), "");
  const std::string& seen = program.Seen();
  const auto high = std::find_if(seen.begin(), seen.end(),
                                 [](char c) { return static_cast<unsigned char>(c) > 127; });
  EXPECT_EQ(high, seen.end()) << "a byte above 127 at " << (high - seen.begin());
  EXPECT_NE(seen.find("\x1b(0"), std::string::npos);      // frames in the line-drawing set
  EXPECT_GT(seen.rfind("\x1b(B"), seen.rfind("\x1b(0"));  // and given back in ASCII
}

TEST(ProgramInATerminal, EndingSignalsInTheCommandShellEndItAndGiveTheTerminalBack) {
  struct Shell {
    const char* name;
    const char* program;  // needed on this system, else the case is passed over
    const char* body;     // runs as $SHELL after noting its process id in "$PIDFILE"
  };
  const Shell shells[] = {
      {"an interactive sh", "/bin/sh", "PS1='inner$ ' exec /bin/sh -i\n"},
      {"an interactive bash", "/bin/bash",
       "HISTFILE= PS1='inner$ ' exec /bin/bash --norc --noprofile -i\n"},
      {"a shell deaf to the hangup", "/bin/sh",
       "trap '' HUP TERM\necho 'inner$ '\nwhile :; do read line; done\n"},
  };
  for (const Shell& shell : shells) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(shell.name) + ", " + strsignal(sig));
      if (::access(shell.program, X_OK) != 0) continue;
      TempDir dir;
      const fs::path pid_file = dir.path() / "shell.pid";
      WriteScript(dir.path() / "shell", "echo $$ > '" + pid_file.string() + "'\n" + shell.body);
      ScopedEnv shell_env("SHELL", (dir.path() / "shell").string());
      PtyProgram program(dir.path());
      ASSERT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
      program.Send(" ");
      ASSERT_TRUE(program.ReadUntil("Main Menu")) << program.Seen();
      program.Settle();
      program.Send("6\r");
      ASSERT_TRUE(program.ReadUntil("inner$ ")) << program.Seen();
      const pid_t shell_pid = std::stoi(ReadAll(pid_file));

      ASSERT_EQ(::kill(program.Pid(), sig), 0);
      EXPECT_EQ(program.Wait(), 128 + sig);
      EXPECT_TRUE(program.ReadUntil(PosixTerminal::LeaveSequence())) << program.Seen();
      termios modes{};
      ASSERT_EQ(::tcgetattr(program.master(), &modes), 0);
      EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
      const bool gone = ::kill(shell_pid, 0) != 0 && errno == ESRCH;
      EXPECT_TRUE(gone) << "the shell " << shell_pid << " is left running";
      if (!gone) ::kill(shell_pid, SIGKILL);
    }
  }
}

}  // namespace
}  // namespace reelbox
