// The command lines of reelbox-data's commands: options, FILE arguments, usage errors and
// --help, the same bytes for every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
std::string UsageOf(const std::string& command) { return Tool({command, "--help"}).out; }

TEST(DataToolCommandLine, UsageErrorsAndHelpOfEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    int status;         // 0: the command's usage on standard output; 2: a usage error
    std::string told;   // for a usage error, what "reelbox-data COMMAND: " is followed by
    bool usage = true;  // for a usage error, the command's usage follows that line
  };
  const std::string date_form = "the date is MM-DD-YYYY, as 12-23-2026";
  const Case cases[] = {
      // An option that the command does not have; a lone dash is a FILE (standard input).
      {{"export", "--bogus", "F.DAT"}, 2, "unknown option '--bogus'"},
      {{"import", "--bogus", "a.csv", "F.DAT"}, 2, "unknown option '--bogus'"},
      {{"check", "-", "F.DAT"}, 2, "one FILE only"},
      {{"report", "-h", "F.DAT"}, 2, "unknown option '-h'"},
      {{"check", "--format", "csv", "F.DAT"}, 2, "unknown option '--format'"},
      // An option that takes a value, with none after it.
      {{"export", "F.DAT", "--format"}, 2, "--format needs a value"},
      {{"report", "F.DAT", "--date"}, 2, "--date needs a value"},
      // The value is the next argument, whatever it looks like.
      {{"export", "--format", "--help", "F.DAT"},
       2,
       "the format is csv, json, tellico, tellico-xml, gcstar or sqlite"},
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
      {{"export", "--format=xml", "F.DAT"},
       2,
       "the format is csv, json, tellico, tellico-xml, gcstar or sqlite"},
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
      // One line that says what is wrong, and one that says where to read more.
      EXPECT_EQ(r.err, "reelbox-data " + c.args[0] + ": " + c.told + "\n" +
                           (c.usage ? "try 'reelbox-data " + c.args[0] + " --help'\n" : ""));
    }
  }
}

TEST(DataToolCommandLine, DashesAndMissingValues) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // standard error begins with this
  };
  const Case cases[] = {
      // "--" ends the options: what follows is a FILE, however it looks.
      {{"check", "--", "--help"}, 3, "reelbox-data: Path not found: --help\n"},
      {{"check", "--", "-x.DAT"}, 3, "reelbox-data: Path not found: -x.DAT\n"},
      {{"export", "--", "A.DAT", "--format"}, 2, "reelbox-data export: one FILE only\n"},
      {{"import", "--", "-a.csv", "F.DAT"}, 1, "reelbox-data: cannot read -a.csv: No such file"},
      {{"check", "--", "--"}, 3, "reelbox-data: Path not found: --\n"},
      // Every option that takes a value says so when it has none.
      {{"export", "F.DAT", "--sort"}, 2, "reelbox-data export: --sort needs a value\n"},
      {{"export", "F.DAT", "--where"}, 2, "reelbox-data export: --where needs a value\n"},
      {{"export", "F.DAT", "--fields"}, 2, "reelbox-data export: --fields needs a value\n"},
      {{"import", "a.csv", "F.DAT", "--delimiter"},
       2,
       "reelbox-data import: --delimiter needs a value\n"},
      {{"import", "a.csv", "F.DAT", "--encoding"},
       2,
       "reelbox-data import: --encoding needs a value\n"},
      {{"report", "F.DAT", "--summary-by"}, 2, "reelbox-data report: --summary-by needs a value\n"},
      // A value that the option does not take.
      {{"import", "--delimiter", "|", "a.csv", "F.DAT"},
       2,
       "reelbox-data import: the delimiter is , ; or tab (or comma, semicolon)\n"},
      {{"import", "--encoding", "utf-16", "a.csv", "F.DAT"},
       2,
       "reelbox-data import: the encoding is utf-8, cp1252, latin1 or cp437\n"},
      // A flag takes no value.
      {{"import", "--dry-run=yes", "a.csv", "F.DAT"},
       2,
       "reelbox-data import: unknown option '--dry-run=yes'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::TempWorkDir dir;
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
}

TEST(DataToolCommandLine, DatesThatDoNotExistAreRefused) {
  struct Case {
    std::string date;
    bool taken;
  };
  const Case cases[] = {
      {"12-23-2026", true},  {"02-28-2025", true},  {"02-29-2024", true},  {"02-29-2000", true},
      {"12-31-9999", true},  {"01-31-2026", true},  {"02-29-2025", false}, {"02-29-1900", false},
      {"02-30-2024", false}, {"04-31-2026", false}, {"06-31-2026", false}, {"09-31-2026", false},
      {"11-31-2026", false}, {"01-32-2026", false}, {"00-10-2026", false}, {"01-00-2026", false},
  };
  testing::TempWorkDir dir;
  { std::ofstream("F.DAT", std::ios::binary); }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const Result r = Tool({"report", "--date", c.date, "F.DAT"});
    EXPECT_EQ(r.status, c.taken ? 0 : 2);
    if (c.taken) {
      EXPECT_NE(r.out.find(" Date printed:  " + c.date + "\r\n"), std::string::npos);
    } else if (c.date.substr(0, 2) == "00") {
      EXPECT_EQ(r.err, "reelbox-data report: the date is MM-DD-YYYY, as 12-23-2026\n");
    } else {
      EXPECT_EQ(r.err, "reelbox-data report: there is no date " + c.date + " (MM-DD-YYYY)\n");
    }
  }
}

TEST(DataToolCommandLine, CheckTellsByItsExitStatus) {
  struct Case {
    const char* name;
    std::string bytes;  // of F.DAT; empty: no F.DAT
    std::vector<std::string> args;
    int status;
  };
  const std::string good = std::string(300, 'x') + "5" + std::string(59, ' ');
  const Case cases[] = {
      {"nothing odd", good, {"check", "F.DAT"}, 0},
      {"something odd", good + "xx", {"check", "F.DAT"}, 1},
      {"a usage error", good, {"check", "F.DAT", "G.DAT"}, 2},
      {"a file that cannot be read", "", {"check", "F.DAT"}, 3},
      {"a directory", "", {"check", "."}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempWorkDir dir;
    if (!c.bytes.empty()) std::ofstream("F.DAT", std::ios::binary) << c.bytes;
    EXPECT_EQ(Tool(c.args).status, c.status);
  }
}

TEST(DataToolCommandLine, EveryOptionIsInItsHelpAndInTheManualPage) {
  struct Case {
    std::string command;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"export", {"--format", "--sort", "--where", "--fields", "--bom", "--spreadsheet-safe"}},
      {"import",
       {"--dry-run", "--verbatim", "--delimiter", "--quote", "--encoding", "--skip-unknown-columns",
        "--force"}},
      {"check", {}},
      {"report", {"--format", "--date", "--sort", "--where", "--summary", "--summary-by"}},
  };
  const std::filesystem::path manual =
      std::filesystem::path(__FILE__).parent_path() / "../../man/reelbox-data.1";
  std::ifstream manual_in(manual);
  ASSERT_TRUE(manual_in) << manual;
  std::stringstream read;
  read << manual_in.rdbuf();
  const std::string page = read.str();
  const std::string overview = Tool({"--help"}).out;
  for (const Case& c : cases) {
    const std::string usage = UsageOf(c.command);
    EXPECT_NE(usage.find("  --  "), std::string::npos) << c.command << ": -- is not told";
    EXPECT_NE(page.find(".B reelbox-data " + c.command), std::string::npos) << c.command;
    for (const std::string& option : c.options) {
      SCOPED_TRACE(c.command + " " + option);
      EXPECT_NE(usage.find("  " + option + " "), std::string::npos) << usage;
      EXPECT_NE(overview.find(option), std::string::npos);
      std::string in_roff;
      for (const char ch : option) in_roff += ch == '-' ? std::string("\\-") : std::string(1, ch);
      EXPECT_NE(page.find(in_roff), std::string::npos);
      // And the command takes it.
      testing::TempWorkDir dir;
      EXPECT_EQ(Tool({c.command, option, "x", "F.DAT"}).err.find("unknown option"),
                std::string::npos);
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
      {{}, 2, false, "reelbox-data: no command (export, import, check or report)\n"},
      {{"--help"}, 0, true, ""},
      {{"-h"}, 0, true, ""},
      {{"help", "export"}, 0, true, ""},
      {{"frobnicate", "F.DAT"}, 2, false, "reelbox-data: unknown command 'frobnicate'\n"},
      {{"--format", "csv"}, 2, false, "reelbox-data: unknown command '--format'\n"},
  };
  const std::string usage = Tool({"--help"}).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.usage_out ? usage : "");
    // A usage error is one line, and one more that says where to read more.
    EXPECT_EQ(r.err, c.usage_out ? "" : c.told + "try 'reelbox-data --help'\n");
  }
  const Result version = Tool({"--version", "ignored"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("reelbox-data ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
}

}  // namespace
}  // namespace reelbox
