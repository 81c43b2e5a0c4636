// reelbox-data's streams: standard input as the data file, output that is lost, and the
// signals that end the program held until it goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/signals_held.hpp"
#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/data_tool.hpp"
#include "tool/ending_signals.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

using testing::FileBytes;
using testing::MakeRecord;
using testing::RunInProcess;
using testing::RunTool;
using testing::TempWorkDir;
using testing::ToolInvocation;
using testing::ToolOutcome;
using testing::WriteText;

TEST(ReadingAStream, DashIsStandardInput) {
  TempWorkDir dir;
  testing::WriteDataFile(
      "F.DAT", {MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "5"}),
                testing::RemovedRecord(), MakeRecord({"Alien", "", "1979", "VHS", "R", "$5"})});
  const std::string bytes = FileBytes("F.DAT");
  const auto named = [](std::vector<std::string> args) { return RunInProcess(args); };
  struct Case {
    const char* name;
    ToolInvocation run;
    int status;
    std::string out;
    std::string err;
  };
  const std::string check = named({"check", "F.DAT"}).out;
  const std::string check_of_stdin = "standard input" + check.substr(5);
  const std::string report = named({"report", "--date", "12-23-2026", "F.DAT"}).out;
  std::string report_of_stdin = report;
  report_of_stdin.replace(report.find("F.DAT"), 5, "standard input");
  const Case cases[] = {
      {"check - through a pipe", {.args = {"check", "-"}, .input = bytes}, 1, check_of_stdin, ""},
      {"check - of a file",
       {.args = {"check", "-"}, .input_file = dir.path() / "F.DAT"},
       1,
       check_of_stdin,
       ""},
      {"export - through a pipe",
       {.args = {"export", "-"}, .input = bytes},
       0,
       named({"export", "F.DAT"}).out,
       ""},
      {"export -- -, the dash after the options",
       {.args = {"export", "--format", "json", "--", "-"}, .input = bytes},
       0,
       named({"export", "--format", "json", "F.DAT"}).out,
       ""},
      {"report - through a pipe",
       {.args = {"report", "--date", "12-23-2026", "-"}, .input = bytes},
       0,
       report_of_stdin,
       ""},
      {"an empty pipe is an empty file",
       {.args = {"check", "-"}, .input = ""},
       0,
       "standard input: 0 bytes, 0 slots\n  records in use: 0\n  removed slots:  0\nno "
       "findings\n",
       ""},
      {"a pipe by its name is refused, not read as empty",
       {.args = {"check", "/dev/stdin"}, .input = bytes},
       3,
       "",
       "reelbox-data: Bad file name: /dev/stdin (not a regular file)\n"},
      {"import - F.DAT reads the CSV from standard input",
       {.args = {"import", "--dry-run", "-", "F.DAT"}, .input = "Title\nHeat\n"},
       0,
       "would add 1 record to F.DAT (1 into removed slots, 0 after the last slot)\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolInvocation run = c.run;
    run.directory = dir.path();
    const ToolOutcome r = RunTool(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // Import writes only to a regular file, never to standard input.
  const ToolOutcome r = RunInProcess({"import", "new.csv", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "reelbox-data import: the data FILE is written, so it is no - (standard input)\n"
            "try 'reelbox-data import --help'\n");
  EXPECT_EQ(FileBytes("F.DAT"), bytes);
}

TEST(OutputThatFails, EveryCommandFailsWhenItsOutputIsLost) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 3);
  WriteText("new.csv", "Title\nHeat\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"export", "F.DAT"}, 1},
      {{"export", "--format", "json", "F.DAT"}, 1},
      {{"check", "F.DAT"}, 3},  // nothing odd, but nobody was told
      {{"report", "F.DAT"}, 1},
      {{"report", "--summary", "F.DAT"}, 1},
      {{"report", "--format", "html", "--summary", "F.DAT"}, 1},
      {{"import", "new.csv", "F.DAT"}, 1},  // the record went in; its news did not
      {{"export", "--help"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ToolInvocation run;
    run.args = c.args;
    run.directory = dir.path();
    run.output_file = "/dev/full";
    const ToolOutcome r = RunTool(run);
    EXPECT_EQ(r.status, c.status);
    // An import that went in says so, in place of its report.
    EXPECT_EQ(r.err, c.args[0] == "import"
                         ? "reelbox-data import: added 1 record to F.DAT; this report could not "
                           "be written\n"
                         : "reelbox-data " + c.args[0] + ": the output could not be written\n");
  }
}

/// A stream buffer that takes `room` bytes and then fails, as a disk that fills up.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::size_t offered() const { return offered_; }

 protected:
  int overflow(int c) override {
    ++offered_;
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (offered_ > room_) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    offered_ += static_cast<std::size_t>(n);
    return offered_ > room_ ? 0 : n;
  }

 private:
  std::size_t room_;
  std::size_t offered_ = 0;
};

TEST(OutputThatFails, AnExportStopsWhereItsOutputFails) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 5000);
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    FullAfter full(1000);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(DataToolMain({"export", "--format", format, "F.DAT"}, out, err), 1);
    EXPECT_EQ(err.str(), "reelbox-data export: the output could not be written\n");
    EXPECT_LT(full.offered(), 2000u) << "it went on writing into an output that had failed";
  }
}

TEST(OutputThatFails, AWebPageStopsWhereItsOutputFails) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 5000);
  FullAfter full(20000);
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(DataToolMain({"report", "--format", "html", "F.DAT"}, out, err), 1);
  EXPECT_EQ(err.str(), "reelbox-data report: the output could not be written\n");
  EXPECT_LT(full.offered(), 30000u) << "it went on writing into an output that had failed";
}

TEST(OutputThatFails, OutputOfNoCommandIsToldWithoutACommandsName) {
  // What the program writes before any command (its usage, its version): the message names
  // no command.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"--version"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    FullAfter full(0);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(DataToolMain(args, out, err), 1);
    EXPECT_EQ(err.str(), "reelbox-data: the output could not be written\n");
  }
}

TEST(EndingSignals, HeldTheyWaitUntilTheHoldGoes) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    {
      const SignalsHeld held(tool::EndingSignals());
      ::kill(::getpid(), SIGTERM);
      ::kill(::getpid(), SIGINT);
      [[maybe_unused]] const ssize_t n = ::write(report[1], "alive", 5);
    }
    ::_exit(0);  // not reached: the signal held ends it here
  }
  ::close(report[1]);
  char said[8] = {};
  const ssize_t n = ::read(report[0], said, sizeof said);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(std::string(said, n > 0 ? static_cast<std::size_t>(n) : 0), "alive");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << WTERMSIG(status);
}

}  // namespace
}  // namespace reelbox
