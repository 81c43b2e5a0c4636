// Whether a job the spooler took waits in a stopped queue: `lpstat` read in the C locale, and
// stand-in `lpstat` scripts that answer, fail, or hang.
#include "console/posix_spooler_queue.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "console/platform_error.hpp"
#include "console/posix_spooler.hpp"
#include "support/data_files.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::ExpectAllEnded;
using testing::FileBytes;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteScript;

namespace fs = std::filesystem;

// What CUPS's `lpstat -d -p` says in the C locale: a default queue disabled with
// `cupsdisable`, one holding new jobs (`cupsdisable --hold`), one printing, one idle.
constexpr char kLpstat[] =
    "system default destination: office\n"
    "printer office disabled since Sun Jan  3 13:55:55 2027 -\n"
    "\tPaused\n"
    "printer office2 is idle.  enabled since Sun Jan  3 13:55:55 2027\n"
    "printer held is holding new jobs.  enabled since Sun Jan  3 13:55:55 2027\n"
    "printer busy now printing busy-7.  enabled since Sun Jan  3 13:55:55 2027\n"
    "printer idle is idle.  enabled since Sun Jan  3 13:55:55 2027\n";

TEST(LpstatOutput, DefaultDestinationAndStoppedQueues) {
  EXPECT_EQ(DefaultDestinationIn(kLpstat), "office");
  EXPECT_EQ(DefaultDestinationIn("system default destination: office/duplex\n"), "office");
  EXPECT_EQ(DefaultDestinationIn("no system default destination\nprinter a is idle.\n"), "");
  EXPECT_EQ(DefaultDestinationIn(""), "");
  struct Case {
    const char* name;
    bool stopped;
  };
  const Case cases[] = {
      {"office", true}, {"held", true},   {"office2", false}, {"busy", false},
      {"idle", false},  {"offic", false}, {"", false},        {"missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoppedIn(kLpstat, c.name), c.stopped);
  }
  EXPECT_TRUE(StoppedIn("printer lab is paused\n", "lab"));
}

TEST(StoppedQueue, AsksLpstatAboutTheQueueJobsGoTo) {
  struct Case {
    const char* name;
    std::optional<std::string> lpdest, printer;  // the environment (nothing: unset)
    std::string lpstat;                          // the stand-in's body; none: no lpstat at all
    std::string queue;                           // the stopped queue told of
    const char* args;                            // what lpstat was asked; nullptr: never run
  };
  // Shell built-ins only: the PATH holds no other program.
  const std::string answers = "printf '%s' '" + std::string(kLpstat) + "'\n";
  const std::string c_locale_only = "[ \"$LC_ALL\" = C ] || { echo 'Drucker office ist'; exit; }\n";
  const Case cases[] = {
      {"the default queue is disabled", {}, {}, answers, "office", "-d -p"},
      {"LPDEST names a queue holding new jobs", "held", {}, answers, "held", "-pheld"},
      {"LPDEST names a queue that runs", "idle", "office", answers, "", "-pidle"},
      {"LPDEST names an instance of a stopped queue",
       "office/duplex",
       {},
       answers,
       "office",
       "-poffice"},
      {"PRINTER names it where LPDEST is not set", {}, "held", answers, "held", "-pheld"},
      {"PRINTER=lp names no queue", {}, "lp", answers, "office", "-d -p"},
      {"a name like an option stays a name", "-h", {}, answers, "", "-p-h"},
      {"asked in the C locale", {}, {}, c_locale_only + answers, "office", "-d -p"},
      {"no default destination", {}, {}, "echo 'no system default destination'\n", "", "-d -p"},
      {"lpstat fails", {}, {}, "echo 'lpstat: No destinations added.' >&2\nexit 1\n", "", "-d -p"},
      {"no lpstat on the PATH", {}, {}, "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path args = dir.path() / "args";
    if (!c.lpstat.empty()) {
      WriteScript(dir.path() / "lpstat", "echo \"$@\" > '" + args.string() + "'\n" + c.lpstat);
    }
    ScopedEnv path("PATH", dir.path().string() + ":/nowhere");
    ScopedEnv lpdest("LPDEST", c.lpdest);
    ScopedEnv printer("PRINTER", c.printer);
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    int asked = 0;
    const std::string queue = StoppedQueue(
        [&](std::chrono::nanoseconds) {
          ++asked;
          return true;
        },
        milliseconds(2000));
    EXPECT_EQ(queue, c.queue);
    EXPECT_EQ(fs::exists(args), c.args != nullptr);
    if (c.args) {
      EXPECT_EQ(FileBytes(args), std::string(c.args) + "\n");
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // lpstat was reaped
  }
}

TEST(StoppedQueue, AnLpstatThatHangsNeitherHangsTheProgramNorStaysBehind) {
  struct Case {
    const char* name;
    std::string lpstat;
    milliseconds cancel_after;  // when the program stops waiting
    milliseconds least, most;
  };
  const milliseconds never = std::chrono::hours(24);
  const std::string keep_pids = "echo $$ >> \"$DIR/pids\"\n";
  const Case cases[] = {
      {"hangs: given up at the limit", keep_pids + "exec sleep 60\n", never, milliseconds(400),
       milliseconds(3000)},
      {"deaf to SIGTERM, with a child: given up at the limit, all of it ended",
       keep_pids +
           "trap '' TERM\nsleep 60 &\necho $! >> \"$DIR/pids\"\nwhile :; do sleep 1; done\n",
       never, milliseconds(400), milliseconds(3000)},
      {"hangs: the program stops waiting", keep_pids + "exec sleep 60\n", milliseconds(150),
       milliseconds(150), milliseconds(3000)},
      {"answers, leaving a child behind: the child is ended",
       "sleep 60 &\necho $! >> \"$DIR/pids\"\necho 'system default destination: office'\n"
       "echo 'printer office disabled since Sun Jan  3 13:55:55 2027 -'\n",
       never, milliseconds(0), milliseconds(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteScript(dir.path() / "lpstat", "DIR='" + dir.path().string() + "'\n" + c.lpstat);
    ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    ScopedEnv lpdest("LPDEST", std::nullopt);
    ScopedEnv printer("PRINTER", std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    const std::string queue =
        StoppedQueue([&](std::chrono::nanoseconds waited) { return waited < c.cancel_after; },
                     milliseconds(400));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(queue, c.least.count() == 0 ? "office" : "");
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    ExpectAllEnded(dir.path() / "pids");
  }
}

TEST(SpoolerPrinter, TellsOfTheStoppedQueueOfAJobItTook) {
  struct Case {
    const char* name;
    std::string lp;     // the stand-in spooler
    std::string queue;  // the stopped queue told of
    bool lpstat_asked;  // only once the spooler has taken the job
  };
  const Case cases[] = {
      {"taken into a stopped queue", "cat > /dev/null\n", "office", true},
      {"refused: nothing asked", "cat > /dev/null\nexit 1\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path asked = dir.path() / "asked";
    WriteScript(dir.path() / "lp", c.lp);
    WriteScript(dir.path() / "lpstat",
                "touch '" + asked.string() + "'\necho 'system default destination: office'\n" +
                    "echo 'printer office disabled since Sun Jan  3 13:55:55 2027 -'\n");
    ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    ScopedEnv lpdest("LPDEST", std::nullopt);
    ScopedEnv printer_env("PRINTER", std::nullopt);
    SpoolerPrinter printer;
    printer.Open("LPT1");
    printer.Write("x");
    std::string queue;
    try {
      queue = printer.Close().stopped_queue;
    } catch (const PlatformError&) {
    }
    EXPECT_EQ(queue, c.queue);
    EXPECT_EQ(fs::exists(asked), c.lpstat_asked);
  }
}

}  // namespace
}  // namespace reelbox
