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
#include "console/pty_program.hpp"
#include "console/unique_fd.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_bytes.hpp"

namespace reelbox {
namespace {

using testing::PtyProgram;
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
      {{"--help"}, 0, "usage: reelbox [--help | --version | [--] FILE]"},
      {{"--version"}, 0, "reelbox 1.2"},
      {{"--bogus"}, 2, "unknown argument '--bogus'"},
      {{"-x"}, 2, "unknown argument '-x'"},
      // A data file named: the program would start with it, on a terminal.
      {{"VIDEO1.DAT"}, 1, "must be a terminal"},
      {{"--", "-x.dat"}, 1, "must be a terminal"},
      {{"--"}, 1, "must be a terminal"},
      {{"A.DAT", "B.DAT"}, 2, "one FILE only, not also 'B.DAT'"},
      {{"--", "A.DAT", "B.DAT"}, 2, "one FILE only, not also 'B.DAT'"},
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
