#include "console/posix_platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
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
#include "support/errors.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_bytes.hpp"

namespace reelbox {
namespace {

using testing::ErrorOf;
using testing::PtyProgram;
using testing::ScopedEnv;
using testing::TempDir;

namespace fs = std::filesystem;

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

TEST(SpoolerPrinter, JobReachesTheSpoolerWhenItEnds) {
  TempDir dir;
  WriteScript(dir.path() / "lp",
              "cat > \"" + (dir.path() / "job").string() + "\"\necho request id is 1\n");
  ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("line one\r\n");
  printer.Write("\f");
  printer.Close();
  EXPECT_EQ(ReadAll(dir.path() / "job"), "line one\r\n\f");
}

TEST(SpoolerPrinter, LprServesWhenLpIsMissing) {
  TempDir dir;
  WriteScript(dir.path() / "lpr", "/bin/cat > \"" + (dir.path() / "job").string() + "\"\n");
  ScopedEnv path("PATH", dir.path().string());
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("x");
  printer.Close();
  EXPECT_EQ(ReadAll(dir.path() / "job"), "x");
}

TEST(SpoolerPrinter, NoSpoolerIsDeviceUnavailable) {
  TempDir dir;
  ScopedEnv path("PATH", dir.path().string());
  SpoolerPrinter printer;
  EXPECT_EQ(ErrorOf([&] { printer.Open("LPT1"); }), error::kDeviceUnavailable);
}

TEST(SpoolerPrinter, SpoolerThatFailsIsADeviceError) {
  TempDir dir;
  WriteScript(dir.path() / "lp", "cat > /dev/null\nexit 1\n");
  ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("x");
  EXPECT_EQ(ErrorOf([&] { printer.Close(); }), error::kDeviceIoError);
}

TEST(SpoolerPrinter, SpoolerThatGoesAwayIsADeviceError) {
  TempDir dir;
  WriteScript(dir.path() / "lp", "exit 0\n");
  ScopedEnv path("PATH", dir.path().string());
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

/// Answers the spooler's questions while it waits: goes on until `cancel_after` (a day, by
/// default), and keeps what it was asked.
class StubWait : public PrinterWait {
 public:
  explicit StubWait(std::chrono::milliseconds cancel_after = std::chrono::hours(24))
      : cancel_after_(cancel_after) {}
  bool GoOn(std::chrono::nanoseconds waited) override {
    asked.push_back(waited);
    return waited < cancel_after_;
  }
  std::vector<std::chrono::nanoseconds> asked;

 private:
  std::chrono::milliseconds cancel_after_;
};

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(SpoolerPrinter, SpoolersThatHangAreSlowOrFail) {
  using std::chrono::milliseconds;
  std::signal(SIGPIPE, SIG_IGN);  // as the program does
  struct Case {
    const char* name;
    std::string script;         // the stand-in spooler; $DIR is its directory
    std::size_t bytes;          // printed in the job (a full pipe holds 64 KiB)
    milliseconds cancel_after;  // when the program cancels
    int error;                  // what ending the job gives
    const char* said;           // its DeviceMessage
    bool printed;               // the job's bytes reached the spooler's file
    milliseconds least, most;   // how long ending the job took
  };
  const milliseconds never = std::chrono::hours(24);
  // The spooler itself hangs, as a spooler stuck on its scheduler does.
  const std::string keep_pid = "echo $$ > \"$DIR/pid\"\n";
  const std::string hang = "exec sleep 60\n";
  const Case cases[] = {
      {"takes the job, then hangs: the program cancels it", keep_pid + "cat > /dev/null\n" + hang,
       100, milliseconds(400), error::kDeviceIoError, "", false, milliseconds(400),
       milliseconds(3000)},
      {"takes the job, then hangs: given up after the stall limit",
       keep_pid + "cat > /dev/null\necho 'lp: waiting for the scheduler' >&2\n" + hang, 100, never,
       error::kDeviceIoError, "lp: waiting for the scheduler", false, milliseconds(600),
       milliseconds(3000)},
      {"never reads: the full pipe is given up after the stall limit", keep_pid + hang, 200 * 1024,
       never, error::kDeviceIoError, "", false, milliseconds(600), milliseconds(3000)},
      {"slow to start reading, then takes it all", "sleep 0.4\ncat > \"$DIR/job\"\n", 200 * 1024,
       never, 0, "", true, milliseconds(400), milliseconds(3000)},
      {"slow to end after taking it all", "cat > \"$DIR/job\"\nsleep 0.4\n", 100, never, 0, "",
       true, milliseconds(400), milliseconds(3000)},
      {"fails, saying why on its error output",
       "cat > /dev/null\necho >&2\necho 'lp: Error - no default destination available.' "
       ">&2\necho 'second line' >&2\nexit 1\n",
       100, never, error::kDeviceIoError, "lp: Error - no default destination available.", false,
       milliseconds(0), milliseconds(3000)},
      {"fails without reading, saying why", "echo 'lp: no such printer' >&2\nexit 1\n", 200 * 1024,
       never, error::kDeviceIoError, "lp: no such printer", false, milliseconds(0),
       milliseconds(3000)},
      {"says a lot on its error output and takes the job",
       "head -c 300000 /dev/zero | tr '\\000' x >&2\ncat > \"$DIR/job\"\n", 200 * 1024, never, 0,
       "", true, milliseconds(0), milliseconds(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteScript(dir.path() / "lp", "DIR='" + dir.path().string() + "'\n" + c.script);
    ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    StubWait wait(c.cancel_after);
    SpoolerPrinter printer(milliseconds(600));
    printer.SetWait(&wait);
    const std::string job(c.bytes, 'x');
    printer.Open("LPT1");
    const auto start = std::chrono::steady_clock::now();
    const double processor_before = ProcessorSeconds();
    int error = 0;
    std::string said;
    try {
      printer.Write(job);
      printer.Close();
    } catch (const PlatformError& e) {
      error = e.number();
      said = e.DeviceMessage();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const double processor = ProcessorSeconds() - processor_before;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(ReadAll(dir.path() / "job") == job, c.printed);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    // Waiting sleeps in the kernel: no busy loop.
    EXPECT_LT(processor, 0.2 + 0.2 * std::chrono::duration<double>(took).count());
    // The spooler has ended and was reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    if (fs::exists(dir.path() / "pid")) {
      EXPECT_FALSE(fs::exists("/proc/" + std::to_string(std::stoi(ReadAll(dir.path() / "pid")))));
    }
    // While it waited, the program was asked about every 50 ms with the time this wait (for
    // room in the pipe, or for the end) has lasted.
    if (took >= milliseconds(400)) {
      ASSERT_GE(wait.asked.size(), 4u);
      for (std::size_t i = 1; i < wait.asked.size(); ++i) {
        if (wait.asked[i] >= wait.asked[i - 1]) {
          EXPECT_LE(wait.asked[i] - wait.asked[i - 1], milliseconds(250));
        }
      }
      EXPECT_GE(*std::max_element(wait.asked.begin(), wait.asked.end()), milliseconds(300));
    }
  }
}

TEST(SpoolerPrinter, NoWaitOnAQuickSpooler) {
  TempDir dir;
  WriteScript(dir.path() / "lp", "cat > \"" + (dir.path() / "job").string() + "\"\n");
  ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  StubWait wait;
  SpoolerPrinter printer;
  printer.SetWait(&wait);
  printer.Open("LPT1");
  printer.Write("line\r\n");
  printer.Close();
  EXPECT_EQ(ReadAll(dir.path() / "job"), "line\r\n");
  // The end of a quick job may take one slice; it never shows as a long wait.
  for (const auto waited : wait.asked) EXPECT_LT(waited, std::chrono::milliseconds(500));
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

TEST(FindOnPath, SearchesEachDirectory) {
  TempDir dir;
  fs::create_directory(dir.path() / "a");
  WriteScript(dir.path() / "a" / "tool", "");
  ScopedEnv path("PATH", (dir.path() / "none").string() + ":" + (dir.path() / "a").string());
  EXPECT_EQ(FindOnPath("tool"), (dir.path() / "a" / "tool").string());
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
