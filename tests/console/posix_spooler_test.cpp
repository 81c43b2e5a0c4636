// The print spooler as the program meets it: stand-in `lp`, `lpr` and `lpstat` scripts first
// on the PATH, that take the job, hang, fail, ignore SIGTERM or start children of their own.
#include "console/posix_spooler.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "console/posix_platform.hpp"
#include "support/data_files.hpp"
#include "support/errors.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::ErrorOf;
using testing::ExpectAllEnded;
using testing::FileBytes;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteScript;

namespace fs = std::filesystem;

/// The PATH for stand-ins in `dir`, before the system's programs. Unless the test writes
/// one of its own, an `lpstat` stand-in that knows of no printer keeps a print server this
/// machine may run out of the test.
std::string StandInPath(const TempDir& dir) {
  if (!fs::exists(dir.path() / "lpstat")) WriteScript(dir.path() / "lpstat", "exit 1\n");
  return dir.path().string() + ":/usr/bin:/bin";
}

/// Answers the spooler's questions while it waits: goes on until `cancel_after` (a day, by
/// default), and keeps what it was asked.
class StubWait : public PrinterWait {
 public:
  explicit StubWait(milliseconds cancel_after = std::chrono::hours(24))
      : cancel_after_(cancel_after) {}
  bool GoOn(std::chrono::nanoseconds waited) override {
    asked.push_back(waited);
    return waited < cancel_after_;
  }
  std::vector<std::chrono::nanoseconds> asked;

 private:
  milliseconds cancel_after_;
};

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(SpoolerPrinter, JobReachesTheSpoolerInAProcessGroupOfItsOwn) {
  TempDir dir;
  const std::string d = "'" + dir.path().string() + "'";
  WriteScript(dir.path() / "lp", "cat > " + d + "/job\necho request id is 1\necho $$ > " + d +
                                     "/pid\ncut -d' ' -f5 /proc/$$/stat > " + d + "/group\n");
  ScopedEnv path("PATH", StandInPath(dir));
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("line one\r\n");
  printer.Write("\f");
  EXPECT_EQ(printer.Close().stopped_queue, "");
  EXPECT_EQ(FileBytes(dir.path() / "job"), "line one\r\n\f");
  ASSERT_NE(FileBytes(dir.path() / "pid"), "");
  EXPECT_EQ(FileBytes(dir.path() / "group"), FileBytes(dir.path() / "pid"));
}

TEST(SpoolerPrinter, LprServesWhenLpIsMissing) {
  TempDir dir;
  WriteScript(dir.path() / "lpr", "/bin/cat > \"" + (dir.path() / "job").string() + "\"\n");
  ScopedEnv path("PATH", dir.path().string());
  SpoolerPrinter printer;
  printer.Open("LPT1");
  printer.Write("x");
  printer.Close();
  EXPECT_EQ(FileBytes(dir.path() / "job"), "x");
}

TEST(SpoolerPrinter, OnlyAProgramOnThePathIsTheSpooler) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // what stands at the first place's "lp"
  };
  const Case cases[] = {
      {"a directory named lp", [](const fs::path& lp) { fs::create_directory(lp); }},
      {"a file named lp that cannot be run",
       [](const fs::path& lp) {
         WriteScript(lp, "exit 1\n");
         fs::permissions(lp, fs::perms::owner_read | fs::perms::owner_write);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path() / "first");
    fs::create_directory(dir.path() / "second");
    c.make(dir.path() / "first" / "lp");
    WriteScript(dir.path() / "second" / "lp", "cat > \"" + (dir.path() / "job").string() + "\"\n");
    WriteScript(dir.path() / "second" / "lpstat", "exit 1\n");
    ScopedEnv path("PATH", (dir.path() / "first").string() + ":" +
                               (dir.path() / "second").string() + ":/usr/bin:/bin");
    EXPECT_EQ(FindOnPath("lp"), (dir.path() / "second" / "lp").string());
    SpoolerPrinter printer;
    printer.Open("LPT1");
    printer.Write("x");
    printer.Close();
    EXPECT_EQ(FileBytes(dir.path() / "job"), "x");
  }
}

TEST(FindOnPath, SearchesEachDirectoryForAProgram) {
  TempDir dir;
  for (const char* sub : {"a", "b", "c"}) fs::create_directory(dir.path() / sub);
  WriteScript(dir.path() / "c" / "tool", "");
  fs::create_directory(dir.path() / "a" / "tool");  // a directory is no program
  WriteScript(dir.path() / "b" / "tool", "");
  fs::permissions(dir.path() / "b" / "tool", fs::perms::owner_read);  // nor a file not to run
  fs::create_symlink(dir.path() / "c" / "tool", dir.path() / "b" / "linked");
  ScopedEnv path("PATH", (dir.path() / "none").string() + ":" + (dir.path() / "a").string() + ":" +
                             (dir.path() / "b").string() + ":" + (dir.path() / "c").string());
  EXPECT_EQ(FindOnPath("tool"), (dir.path() / "c" / "tool").string());
  EXPECT_EQ(FindOnPath("linked"), (dir.path() / "b" / "linked").string());  // a link to one is
  EXPECT_EQ(FindOnPath("other"), "");
}

TEST(SpoolerPrinter, NoSpoolerIsDeviceUnavailableAndSaysSo) {
  TempDir dir;
  ScopedEnv path("PATH", dir.path().string());
  SpoolerPrinter printer;
  try {
    printer.Open("LPT1");
    ADD_FAILURE() << "a job started without a spooler";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), error::kDeviceUnavailable);
    EXPECT_EQ(e.DeviceMessage(), "no lp or lpr on the PATH");
  }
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

TEST(SpoolerPrinter, SpoolersThatHangAreSlowOrFail) {
  std::signal(SIGPIPE, SIG_IGN);  // as the program does
  struct Case {
    const char* name;
    std::string script;         // the stand-in spooler; $DIR is its directory
    std::size_t bytes;          // printed in the job (a full pipe holds 64 KiB)
    milliseconds cancel_after;  // when the program cancels
    int error;                  // what ending the job gives
    std::string said;           // its DeviceMessage
    bool printed;               // the job's bytes reached the spooler's file
    milliseconds least, most;   // how long ending the job took
  };
  const milliseconds never = std::chrono::hours(24);
  // The spooler notes its process id, and those of the children it starts, in "$DIR/pids".
  const std::string keep_pid = "echo $$ >> \"$DIR/pids\"\n";
  // The spooler itself hangs, as a spooler stuck on its scheduler does.
  const std::string hang = "exec sleep 60\n";
  // A spooler deaf to SIGTERM, whose child is too (an ignored signal is inherited).
  const std::string deaf_with_child =
      keep_pid + "trap '' TERM\nsleep 60 &\necho $! >> \"$DIR/pids\"\n";
  const std::string long_line =
      "lp: Error - LPDEST environment variable names default destination that does not exist.";
  const Case cases[] = {
      {"takes the job, then hangs: the program cancels it", keep_pid + "cat > /dev/null\n" + hang,
       100, milliseconds(400), error::kDeviceIoError, "cancelled", false, milliseconds(400),
       milliseconds(3000)},
      {"takes the job, then hangs: given up after the stall limit",
       keep_pid + "cat > /dev/null\necho 'lp: waiting for the scheduler' >&2\n" + hang, 100, never,
       error::kDeviceIoError, "no answer in 0.6 s; lp: waiting for the scheduler", false,
       milliseconds(600), milliseconds(3000)},
      {"never reads: the full pipe is given up after the stall limit", keep_pid + hang, 200 * 1024,
       never, error::kDeviceIoError, "no answer in 0.6 s", false, milliseconds(600),
       milliseconds(3000)},
      {"deaf to SIGTERM, with a child: cancelled, the whole group is ended",
       deaf_with_child + "cat > /dev/null\nwhile :; do sleep 1; done\n", 100, milliseconds(400),
       error::kDeviceIoError, "cancelled", false, milliseconds(400), milliseconds(3000)},
      {"deaf to SIGTERM, with a child, never reads: the whole group is ended at the limit",
       deaf_with_child + "while :; do sleep 1; done\n", 200 * 1024, never, error::kDeviceIoError,
       "no answer in 0.6 s", false, milliseconds(600), milliseconds(3000)},
      {"slow to start reading, then takes it all", "sleep 0.4\ncat > \"$DIR/job\"\n", 200 * 1024,
       never, 0, "", true, milliseconds(400), milliseconds(3000)},
      {"slow to end after taking it all", "cat > \"$DIR/job\"\nsleep 0.4\n", 100, never, 0, "",
       true, milliseconds(400), milliseconds(3000)},
      {"fails, saying why on its error output",
       "cat > /dev/null\necho >&2\necho 'lp: Error - no default destination available.' "
       ">&2\necho 'second line' >&2\nexit 1\n",
       100, never, error::kDeviceIoError, "lp: Error - no default destination available.", false,
       milliseconds(0), milliseconds(3000)},
      {"fails, saying a long line: kept whole",
       "cat > /dev/null\necho '" + long_line + "' >&2\nexit 1\n", 100, never, error::kDeviceIoError,
       long_line, false, milliseconds(0), milliseconds(3000)},
      {"fails without reading, saying why", "echo 'lp: no such printer' >&2\nexit 1\n", 200 * 1024,
       never, error::kDeviceIoError, "lp: no such printer", false, milliseconds(0),
       milliseconds(3000)},
      {"fails, saying nothing: how it ended is said", "cat > /dev/null\nexit 3\n", 100, never,
       error::kDeviceIoError, "lp ended with status 3", false, milliseconds(0), milliseconds(3000)},
      {"killed, saying nothing", "cat > /dev/null\nkill -9 $$\n", 100, never, error::kDeviceIoError,
       "lp ended by signal 9", false, milliseconds(0), milliseconds(3000)},
      {"says a lot on its error output and takes the job",
       "head -c 300000 /dev/zero | tr '\\000' x >&2\ncat > \"$DIR/job\"\n", 200 * 1024, never, 0,
       "", true, milliseconds(0), milliseconds(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteScript(dir.path() / "lp", "DIR='" + dir.path().string() + "'\n" + c.script);
    ScopedEnv path("PATH", StandInPath(dir));
    StubWait wait(c.cancel_after);
    SpoolerPrinter printer(milliseconds(600));
    printer.SetWait(&wait);
    const std::string job(c.bytes, 'x');
    // Timed from before the spooler starts: its own pauses begin when it does.
    const auto start = std::chrono::steady_clock::now();
    const double processor_before = ProcessorSeconds();
    printer.Open("LPT1");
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
    EXPECT_EQ(FileBytes(dir.path() / "job") == job, c.printed);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    // Waiting sleeps in the kernel: no busy loop.
    EXPECT_LT(processor, 0.2 + 0.2 * std::chrono::duration<double>(took).count());
    // The spooler has ended and was reaped, and nothing it started lives on.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ExpectAllEnded(dir.path() / "pids");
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

TEST(SpoolerPrinter, APageIsHandedOnOnlyOnceTheSpoolerHasTakenIt) {
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    std::string script;         // the stand-in spooler; $DIR is its directory
    milliseconds cancel_after;  // when the program cancels
    int error;                  // what handing on the page gives
    const char* said;           // its DeviceMessage
    milliseconds least, most;   // how long handing on the page took
  };
  const milliseconds never = std::chrono::hours(24);
  const std::string keep_pid = "echo $$ >> \"$DIR/pids\"\n";
  const Case cases[] = {
      {"takes it at once", "cat > \"$DIR/job\"\n", never, 0, "", milliseconds(0),
       milliseconds(3000)},
      {"starts reading after a while: the page waits for it", "sleep 0.5\ncat > \"$DIR/job\"\n",
       never, 0, "", milliseconds(450), milliseconds(3000)},
      {"never reads: given up after the stall limit", keep_pid + "exec sleep 60\n", never,
       error::kDeviceIoError, "no answer in 0.6 s", milliseconds(600), milliseconds(3000)},
      {"never reads: the program cancels it", keep_pid + "exec sleep 60\n", milliseconds(300),
       error::kDeviceIoError, "cancelled", milliseconds(300), milliseconds(3000)},
      {"ends without reading", "sleep 0.2\nexit 0\n", never, error::kDeviceIoError,
       "lp ended with status 0", milliseconds(0), milliseconds(3000)},
  };
  const std::string page = std::string(2000, 'p') + "\f";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteScript(dir.path() / "lp", "DIR='" + dir.path().string() + "'\n" + c.script);
    ScopedEnv path("PATH", StandInPath(dir));
    StubWait wait(c.cancel_after);
    SpoolerPrinter printer(milliseconds(600));
    printer.SetWait(&wait);
    printer.Open("LPT1");
    printer.Write(page);  // fits the pipe: only the wait for the spooler holds the page back
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    std::string said;
    try {
      printer.Flush();
    } catch (const PlatformError& e) {
      error = e.number();
      said = e.DeviceMessage();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(said, c.said);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    if (error == 0) {
      printer.Close();
      EXPECT_EQ(FileBytes(dir.path() / "job"), page);
      if (took >= milliseconds(400)) {
        EXPECT_GE(*std::max_element(wait.asked.begin(), wait.asked.end()), milliseconds(300));
      }
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    ExpectAllEnded(dir.path() / "pids");
  }
}

TEST(SpoolerPrinter, NoWaitOnAQuickSpooler) {
  TempDir dir;
  WriteScript(dir.path() / "lp", "cat > \"" + (dir.path() / "job").string() + "\"\n");
  ScopedEnv path("PATH", StandInPath(dir));
  StubWait wait;
  SpoolerPrinter printer;
  printer.SetWait(&wait);
  printer.Open("LPT1");
  printer.Write("line\r\n");
  printer.Flush();
  printer.Close();
  EXPECT_EQ(FileBytes(dir.path() / "job"), "line\r\n");
  // The end of a quick job may take one slice; it never shows as a long wait.
  for (const auto waited : wait.asked) EXPECT_LT(waited, milliseconds(500));
}

}  // namespace
}  // namespace reelbox
