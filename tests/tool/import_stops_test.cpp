// An import stopped in the middle of its writes, as users stop it: a signal from the
// terminal or from `kill` while the built program writes (it puts the file back and says
// "interrupted; nothing was written", then ends by that signal), one that comes once the
// import is committed (its report is written first), and SIGKILL, which no program can
// catch (the next open puts the journal back, byte for byte). strace holds the program in
// the middle of its writes, so that the signal lands there and nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::FileBytes;
using testing::TempWorkDir;

/// Why strace cannot hold the program here; empty when it can.
std::string WhyNoStrace() {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    return "strace is needed to hold the program part way and cannot trace here "
           "(scripts/setup.sh installs Debian's strace package)";
  }
  return {};
}

std::uint64_t SizeOf(const char* path) {
  struct stat about {};
  return ::stat(path, &about) == 0 ? static_cast<std::uint64_t>(about.st_size) : 0;
}

/// Waits, at most 10 seconds, until `ready` holds; whether it did.
bool WaitFor(const std::function<bool()>& ready) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// reelbox-data under strace, in a process group of its own, with `inject` (strace's
/// -e inject=...) slowing the system call where the test stops it.
class TracedImport {
 public:
  explicit TracedImport(const std::string& inject) {
    tracer_ = ::fork();
    if (tracer_ == 0) {
      ::setpgid(0, 0);
      const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nothing = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || nothing < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::dup2(nothing, 0) < 0)
        ::_exit(126);
      ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(), "--",
               REELBOX_DATA_BINARY, "import", "new.csv", "F.DAT", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(tracer_, tracer_);
  }
  ~TracedImport() {
    ::kill(-tracer_, SIGKILL);
    int status = 0;
    while (::waitpid(tracer_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  /// The process of the program itself, once strace has started it; 0 when it has not.
  pid_t Program() const {
    std::ifstream children("/proc/" + std::to_string(tracer_) + "/task/" + std::to_string(tracer_) +
                           "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
  }

  /// Waits for strace to end (at most 20 seconds, then everything is killed) and gives the
  /// program's end as strace tells it: its exit status, or 128 + the signal that ended it.
  int Wait() {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(tracer_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(-tracer_, SIGKILL);
        ::waitpid(tracer_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // strace ends as the program did: with its status, or by raising its signal.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t tracer_ = -1;
};

/// A file of 20 records, two of them removed, and 1500 rows to add: two into the removed
/// slots, written alone, the rest after the last slot, 256 a write.
void MakeFiles() {
  std::vector<ItemRecord> records;
  for (int k = 1; k <= 20; ++k) {
    records.push_back(k == 3 || k == 7 ? testing::RemovedRecord()
                                       : testing::MakeRecord({"Old " + std::to_string(k), "A",
                                                              "1999", "VHS", "PG", "1"}));
  }
  testing::WriteDataFile("F.DAT", records);
  std::string csv = "Title,Actors,Value\n";
  for (int n = 1; n <= 1500; ++n) csv += "New " + std::to_string(n) + ",Someone,2.50\n";
  testing::WriteText("new.csv", csv);
}

constexpr char kHeldAfterTheFirstAppend[] = "inject=pwrite64:delay_enter=300000:when=4";

TEST(ImportStopped, ASignalWhileItWritesPutsTheFileBackAndEndsTheProgram) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGPWR, SIGRTMIN + 2}) {
    SCOPED_TRACE(std::string("signal ") + strsignal(signal));
    TempWorkDir dir;
    MakeFiles();
    const std::string before = FileBytes("F.DAT");
    TracedImport import(kHeldAfterTheFirstAppend);
    // Held in the write after the first records went in after the last slot.
    ASSERT_TRUE(WaitFor([] { return SizeOf("F.DAT") > 20 * kSlotSize; }));
    const pid_t program = import.Program();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, signal), 0);
    EXPECT_EQ(import.Wait(), 128 + signal);
    EXPECT_EQ(FileBytes("err.txt"), "reelbox-data import: interrupted; nothing was written\n");
    EXPECT_EQ(FileBytes("out.txt"), "");
    EXPECT_EQ(FileBytes("F.DAT"), before);
    EXPECT_FALSE(fs::exists("F.DAT-journal"));
  }
}

TEST(ImportStopped, ASignalAfterTheCommitComesAfterTheReport) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  TempWorkDir dir;
  MakeFiles();
  // Held as the journal goes: the records are in, for good.
  TracedImport import("inject=unlink:delay_exit=400000");
  ASSERT_TRUE(
      WaitFor([] { return SizeOf("F.DAT") == 1518 * kSlotSize && !fs::exists("F.DAT-journal"); }));
  const pid_t program = import.Program();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  EXPECT_EQ(import.Wait(), 128 + SIGTERM);
  EXPECT_EQ(FileBytes("out.txt"),
            "added 1500 records to F.DAT (2 into removed slots, 1498 after the last slot)\n");
  EXPECT_EQ(FileBytes("err.txt"), "");
  EXPECT_EQ(SizeOf("F.DAT"), 1518 * kSlotSize);
}

TEST(ImportStopped, AKillPartWayIsPutBackByTheNextOpen) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  TempWorkDir dir;
  MakeFiles();
  const std::string before = FileBytes("F.DAT");
  {
    TracedImport import(kHeldAfterTheFirstAppend);
    ASSERT_TRUE(WaitFor([] { return SizeOf("F.DAT") > 20 * kSlotSize; }));
    const pid_t program = import.Program();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    EXPECT_EQ(import.Wait(), 128 + SIGKILL);
  }
  // Half imported, as the kill left it: the two removed slots filled, 256 records after them.
  ASSERT_EQ(SizeOf("F.DAT"), (20 + 256) * kSlotSize);
  ASSERT_TRUE(fs::exists("F.DAT-journal"));
  testing::ToolInvocation check;
  check.args = {"check", "F.DAT"};
  check.directory = dir.path();
  const testing::ToolOutcome r = testing::RunTool(check);
  EXPECT_EQ(r.err,
            "reelbox-data: F.DAT: an import that was stopped part way was undone; the file is as "
            "it was before it\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(FileBytes("F.DAT"), before);
  EXPECT_FALSE(fs::exists("F.DAT-journal"));
  // Said once: the next open finds nothing to put back.
  EXPECT_EQ(testing::RunTool(check).err, "");
}

}  // namespace
}  // namespace reelbox
