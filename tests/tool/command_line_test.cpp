// The command lines of reelbox-data's commands: options, FILE arguments, usage errors and
// --help, the same bytes for every command.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_harness.hpp"
#include "support/tool_run.hpp"
#include "tool/data_tool.hpp"

namespace reelbox {
namespace {

using Result = testing::ToolResult;
using testing::Tool;

/// What `reelbox-data COMMAND --help` writes.
std::string UsageOf(const std::string& command) {
  return Tool({command, "--help"}).out;
}

TEST(DataToolCommandLine, UsageErrorsAndHelpOfEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    int status;         // 0: the command's usage on standard output; 2: a usage error
    std::string told;   // for a usage error, what "reelbox-data COMMAND: " is followed by
    bool usage = true;  // for a usage error, the command's usage follows that line
  };
  const std::string date_form = "the date is MM-DD-YYYY, as 12-23-2026";
  const Case cases[] = {
      // An option that the command does not have; a lone dash is one too.
      {{"export", "--bogus", "F.DAT"}, 2, "unknown option '--bogus'"},
      {{"import", "--bogus", "a.csv", "F.DAT"}, 2, "unknown option '--bogus'"},
      {{"check", "-", "F.DAT"}, 2, "unknown option '-'"},
      {{"report", "-h", "F.DAT"}, 2, "unknown option '-h'"},
      {{"check", "--format", "csv", "F.DAT"}, 2, "unknown option '--format'"},
      // An option that takes a value, with none after it.
      {{"export", "F.DAT", "--format"}, 2, "unknown option '--format'"},
      {{"report", "F.DAT", "--date"}, 2, "unknown option '--date'"},
      // The value is the next argument, whatever it looks like.
      {{"export", "--format", "--help", "F.DAT"}, 2, "the format is csv or json"},
      {{"report", "--date", "--help", "F.DAT"}, 2, date_form, false},
      // A FILE too many, or none.
      {{"export", "A.DAT", "B.DAT"}, 2, "one FILE only"},
      {{"check", "A.DAT", "B.DAT"}, 2, "one FILE only"},
      {{"report", "--date", "12-23-2026", "A.DAT", "B.DAT"}, 2, "one FILE only"},
      {{"import", "a.csv", "F.DAT", "G.DAT"}, 2, "a CSV file and a data FILE"},
      {{"export"}, 2, "no FILE"},
      {{"export", "--format", "xml"}, 2, "no FILE"},
      {{"check"}, 2, "no FILE"},
      {{"report", "--date", "12-23-2026"}, 2, "no FILE"},
      {{"import", "--dry-run"}, 2, "a CSV file and a data FILE"},
      // A value that the option does not take.
      {{"export", "--format=xml", "F.DAT"}, 2, "the format is csv or json"},
      {{"report", "--date", "13-01-2026", "F.DAT"}, 2, date_form, false},
      // The first fault met, reading from the left, is the one told; --help before it wins.
      {{"check", "A.DAT", "B.DAT", "--bogus"}, 2, "one FILE only"},
      {{"check", "--bogus", "A.DAT", "B.DAT"}, 2, "unknown option '--bogus'"},
      {{"export", "--bogus", "--help"}, 2, "unknown option '--bogus'"},
      {{"report", "--date", "2026-12-23", "--help"}, 2, date_form, false},
      {{"export", "--help", "--bogus"}, 0, ""},
      {{"check", "A.DAT", "--help", "B.DAT"}, 0, ""},
      {{"report", "--date", "12-23-2026", "--help"}, 0, ""},
      {{"import", "a.csv", "F.DAT", "G.DAT", "--help"}, 0, ""},  // FILEs are counted at the end
      {{"import", "--dry-run", "--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::TempWorkDir dir;
    const std::string usage = UsageOf(c.args[0]);
    ASSERT_EQ(usage.rfind("usage: reelbox-data " + c.args[0] + " ", 0), 0u) << usage;
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(r.out, usage);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "reelbox-data " + c.args[0] + ": " + c.told + "\n" + (c.usage ? usage : ""));
    }
  }
}

TEST(DataToolCommandLine, TheProgramsOwnArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool usage_out;    // the program's usage on standard output
    std::string told;  // standard error begins with this
  };
  const Case cases[] = {
      {{}, 2, false, "usage: reelbox-data COMMAND [OPTIONS] FILE...\n"},
      {{"--help"}, 0, true, ""},
      {{"-h"}, 0, true, ""},
      {{"help", "export"}, 0, true, ""},
      {{"frobnicate", "F.DAT"}, 2, false, "reelbox-data: unknown command 'frobnicate'\nusage: "},
      {{"--format", "csv"}, 2, false, "reelbox-data: unknown command '--format'\nusage: "},
  };
  const std::string usage = Tool({"--help"}).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.usage_out ? usage : "");
    EXPECT_EQ(r.err.rfind(c.told, 0), 0u) << r.err;
    if (!c.usage_out) {
      ASSERT_GE(r.err.size(), usage.size());
      EXPECT_EQ(r.err.substr(r.err.size() - usage.size()), usage);
    }
  }
  const Result version = Tool({"--version", "ignored"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("reelbox-data ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
}

}  // namespace
}  // namespace reelbox
