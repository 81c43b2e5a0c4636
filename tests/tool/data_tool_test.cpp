#include "tool/data_tool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/tool_run.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::TempWorkDir;

using Result = testing::ToolResult;
using testing::Tool;
using testing::WriteText;

const std::string kHeader = "Title,Actors,Release Year,Format,Rating,Value\r\n";

TEST(DataTool, ExportAndImportRoundTrip) {
  TempWorkDir dir;
  const std::vector<ItemRecord> records = {
      MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"}),
      MakeRecord(
          {"Das Boot, the director's cut", "J\x81rgen Prochnow", "1981", "DVD", "R", "  12.5"}),
      MakeRecord({"Am\x82lie", "", "", "", "", ""}),
      MakeRecord({"  Leading blanks", "a,b,c", "", "Blu-ray", "", ""}),
  };
  testing::WriteDataFile("ORIGINAL.DAT", records);
  const Result exported = Tool({"export", "ORIGINAL.DAT"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out.substr(0, kHeader.size()), kHeader);
  EXPECT_NE(exported.out.find("\"Das Boot, the director's cut\",J\xC3\xBCrgen Prochnow,1981"),
            std::string::npos);
  WriteText("records.csv", exported.out);
  const Result imported = Tool({"import", "records.csv", "COPY.DAT"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(FileBytes("COPY.DAT"), FileBytes("ORIGINAL.DAT"));
}

TEST(DataTool, ExportSkipsRemovedSlots) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT",
                         {MakeRecord({"One", "", "", "", "", "1"}), testing::RemovedRecord(),
                          MakeRecord({"Three", "", "", "", "", "3"})});
  EXPECT_EQ(Tool({"export", "F.DAT"}).out, kHeader + "One,,,,,1\r\nThree,,,,,3\r\n");
  EXPECT_EQ(Tool({"export", "--format", "json", "F.DAT"}).out,
            "[\n"
            "  {\"slot\": 1, \"Title\": \"One\", \"Actors\": \"\", \"Release Year\": \"\", "
            "\"Format\": \"\", "
            "\"Rating\": \"\", \"Value\": \"1\", \"amount\": 1},\n"
            "  {\"slot\": 3, \"Title\": \"Three\", \"Actors\": \"\", \"Release Year\": \"\", "
            "\"Format\": \"\", "
            "\"Rating\": \"\", \"Value\": \"3\", \"amount\": 3}\n"
            "]\n");
  testing::WriteDataFile("EMPTY.DAT", {});
  EXPECT_EQ(Tool({"export", "--format=json", "EMPTY.DAT"}).out, "[]\n");
}

TEST(DataTool, ImportFillsRemovedSlotsFirst) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT",
                         {MakeRecord({"One", "", "", "", "", ""}), testing::RemovedRecord(),
                          MakeRecord({"Three", "", "", "", "", ""})});
  WriteText("new.csv", "Value,Title\n5,Two\n6,Four\n");  // any order, missing columns blank
  const Result r = Tool({"import", "new.csv", "F.DAT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "added 2 records to F.DAT (1 into removed slots, 1 after the last slot)\n");
  EXPECT_EQ(testing::SlotBytes("F.DAT", 2), RecordBytes(MakeRecord({"Two", "", "", "", "", "5"})));
  EXPECT_EQ(testing::SlotBytes("F.DAT", 4), RecordBytes(MakeRecord({"Four", "", "", "", "", "6"})));
}

TEST(DataTool, ImportTakesTheGlyphsOfControlCodesAsCharacters) {
  // As typed in REELBOX: "§" is the character 21, "☺" 1, "♪" 13, "⌂" 127.
  TempWorkDir dir;
  WriteText("new.csv", "Title,Actors\nChapter \xC2\xA7 2,\xE2\x98\xBA \xE2\x99\xAA \xE2\x8C\x82\n");
  const Result r = Tool({"import", "new.csv", "F.DAT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing::SlotBytes("F.DAT", 1),
            RecordBytes(MakeRecord({"Chapter \x15 2", "\x01 \x0D \x7F", "", "", "", ""})));
  // Exported, they are the same glyphs again.
  EXPECT_EQ(Tool({"export", "F.DAT"}).out,
            kHeader + "Chapter \xC2\xA7 2,\xE2\x98\xBA \xE2\x99\xAA \xE2\x8C\x82,,,,\r\n");
}

TEST(DataTool, DryRunWritesNothing) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  const std::string before = FileBytes("F.DAT");
  WriteText("new.csv", "Title\nHeat\n");
  const Result r = Tool({"import", "--dry-run", "new.csv", "F.DAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "would add 1 record to F.DAT (0 into removed slots, 1 after the last slot)\n");
  EXPECT_EQ(FileBytes("F.DAT"), before);
}

TEST(DataTool, ImportErrorsLeaveTheFileUnchanged) {
  struct Case {
    const char* name;
    std::string csv;
    std::string message;
  };
  const Case cases[] = {
      {"too long", "Title\n" + std::string(61, 'x') + "\n",
       "new.csv:2: Title is longer than 60 characters"},
      {"Value too long", "Title,Value\nHeat,12345678\n",
       "new.csv:2: Value is longer than 7 characters"},
      {"double quote", "Title,Actors\nHeat,\"Al \"\"Scarface\"\" Pacino\"\n",
       "new.csv:2: Actors holds a double quote"},
      {"missing header", "Heat,Al Pacino\n", "new.csv:1: missing header row"},
      {"unknown column", "Title,Director\nHeat,Mann\n", "new.csv:1: unknown column 'Director'"},
      {"a column twice", "Title,Title\nHeat,Heat\n", "new.csv:1: the column Title comes twice"},
      {"character outside code page 437", "Title\nPrice in \xE2\x82\xAC\n",
       "new.csv:2: Title holds a character that code page 437 lacks"},
      {"a control character", "Title\nA\tB\n", "new.csv:2: Title holds a control character"},
      {"a control byte where its glyph would be taken", "Title\nChapter \x15 2\n",
       "new.csv:2: Title holds a control character"},
      {"blank Title", "Title,Value\n  ,5\n", "new.csv:2: Title is blank"},
      {"fields that do not fit the header", "Title,Value\nHeat\n",
       "new.csv:2: 1 field where the header row has 2"},
      {"an unclosed quote", "Title\n\"Heat\n", "new.csv:2: a quoted field is not closed"},
      {"the third row", "Title\nOne\nTwo\n\"Three\"\"\"\n",
       "new.csv:4: Title holds a double quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::WriteNumberedFile("F.DAT", 2);
    const std::string before = FileBytes("F.DAT");
    WriteText("new.csv", c.csv);
    const Result r = Tool({"import", "new.csv", "F.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(FileBytes("F.DAT"), before);
  }
}

TEST(DataTool, ImportNeverWritesAFileByMistake) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> make;
    std::string err;
  };
  const std::string nothing = "reelbox-data import: nothing was written\n";
  const Case cases[] = {
      {"the CSV file as the data file",
       {"import", "new.csv", "new.csv"},
       [] {},
       "reelbox-data import: new.csv is new.csv itself: the rows would be read from the file they "
       "go into\n" +
           nothing},
      {"a hard link of it",
       {"import", "new.csv", "LINKED.DAT"},
       [] { fs::create_hard_link("new.csv", "LINKED.DAT"); },
       "reelbox-data import: new.csv is LINKED.DAT itself: the rows would be read from the file "
       "they go into\n" +
           nothing},
      {"a symbolic link to it",
       {"import", "new.csv", "LINK.DAT"},
       [] { fs::create_symlink("new.csv", "LINK.DAT"); },
       "reelbox-data import: new.csv is LINK.DAT itself: the rows would be read from the file "
       "they go into\n" +
           nothing},
      {"another CSV file",
       {"import", "new.csv", "old.csv"},
       [] { WriteText("old.csv", "Title,Actors\nAlien,Sigourney Weaver\n"); },
       "reelbox-data import: old.csv: 36 bytes, not a whole number of 360-byte slots, so it may be "
       "no data file (--force adds to it all the same)\n" +
           nothing},
      {"a dry run of it",
       {"import", "--dry-run", "new.csv", "old.csv"},
       [] { WriteText("old.csv", "Title,Actors\nAlien,Sigourney Weaver\n"); },
       "reelbox-data import: old.csv: 36 bytes, not a whole number of 360-byte slots, so it may be "
       "no data file (--force adds to it all the same)\n" +
           nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    WriteText("new.csv", "Title\nHeat\n");
    c.make();
    const std::string csv = FileBytes("new.csv");
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(FileBytes("new.csv"), csv);
    EXPECT_FALSE(fs::exists(c.args.back() + "-journal"));
  }
  // Standard input redirected from the data file itself.
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  const std::string bytes = FileBytes("F.DAT");
  testing::ToolInvocation run;
  run.args = {"import", "-", "F.DAT"};
  run.directory = dir.path();
  run.input_file = dir.path() / "F.DAT";
  const testing::ToolOutcome r = testing::RunTool(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "reelbox-data import: standard input is F.DAT itself: the rows would be read "
            "from the file they go into\n" +
                nothing);
  EXPECT_EQ(FileBytes("F.DAT"), bytes);
  // With --force, a file of any length takes the rows after its last slot.
  WriteText("new.csv", "Title\nHeat\n");
  WriteText("odd.dat", std::string(370, 'x'));
  EXPECT_EQ(Tool({"import", "--force", "new.csv", "odd.dat"}).status, 0);
  EXPECT_EQ(FileBytes("odd.dat").size(), 720u);
}

TEST(DataTool, ImportReadsWhatTheOptionsSay) {
  struct Case {
    const char* name;
    std::string csv;
    std::vector<std::string> options;
    int status;
    std::string said;  // standard output when it went in, else standard error
  };
  const Case cases[] = {
      {"a header as the options name a field",
       "title\trelease-year\tRELEASE_YEAR\nHeat\t1995\t1\n",
       {},
       1,
       "new.csv:1: the column Release Year comes twice\nreelbox-data import: nothing was "
       "written\n"},
      {"release-year",
       "Title,release-year\nHeat,1995\n",
       {},
       0,
       "added 1 record to F.DAT (0 into removed slots, 1 after the last slot)\n"},
      {"text after a closing quote",
       "Title,Actors\nHeat,\"Al\" Pacino\n",
       {},
       1,
       "new.csv:2: text after the quote that closes a field (a quote within a field is "
       "doubled)\nreelbox-data import: nothing was written\n"},
      {"tabs without quoting",
       "Title\tActors\n\"Heat\t2\" inches\n",
       {"--quote", "none"},
       1,
       "new.csv:2: Title holds a double quote (--verbatim takes it as it is)\nreelbox-data "
       "import: nothing was written\n"},
      {"tabs without quoting, verbatim",
       "Title\tActors\n\"Heat\t2\" inches\n",
       {"--quote", "none", "--verbatim"},
       0,
       "added 1 record to F.DAT (0 into removed slots, 1 after the last slot)\n"},
      {"two records",
       "Title\nA\nB\n",
       {},
       0,
       "added 2 records to F.DAT (0 into removed slots, 2 after the last slot)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    WriteText("new.csv", c.csv);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"new.csv", "F.DAT"});
    const Result r = Tool(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.said);
  }
  TempWorkDir dir;
  WriteText("new.csv", "Title\tActors\n\"Heat\t2\" inches\n");
  ASSERT_EQ(Tool({"import", "--quote", "none", "--verbatim", "new.csv", "F.DAT"}).status, 0);
  EXPECT_EQ(Tool({"export", "--fields", "Title,Actors", "F.DAT"}).out,
            "Title,Actors\r\n\"\"\"Heat\",\"2\"\" inches\"\r\n");
}

TEST(DataTool, ImportStopsAtTheCapacity) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 31999);
  const std::string before = FileBytes("F.DAT");
  WriteText("new.csv", "Title\nOne\nTwo\n");
  const Result r = Tool({"import", "new.csv", "F.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("F.DAT: the file can take 1 more record (at most 32000 slots); new.csv holds 2"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(FileBytes("F.DAT") == before);
  WriteText("one.csv", "Title\nOne\n");
  EXPECT_EQ(Tool({"import", "one.csv", "F.DAT"}).status, 0);
  EXPECT_EQ(fs::file_size("F.DAT"), 32000 * kSlotSize);
}

TEST(DataTool, ImportNeverFillsASlotPast32000) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 32005);
  {
    DataFile file;
    file.Open("F.DAT");
    file.WriteSlot(10, testing::RemovedRecord());
    file.WriteSlot(32002, testing::RemovedRecord());
  }
  const std::string before = FileBytes("F.DAT");
  WriteText("two.csv", "Title\nOne\nTwo\n");
  const Result two = Tool({"import", "two.csv", "F.DAT"});
  EXPECT_EQ(two.status, 1);
  EXPECT_NE(two.err.find("F.DAT: the file can take 1 more record "), std::string::npos) << two.err;
  EXPECT_TRUE(FileBytes("F.DAT") == before);
  WriteText("one.csv", "Title\nOne\n");
  EXPECT_EQ(Tool({"import", "one.csv", "F.DAT"}).status, 0);
  EXPECT_EQ(testing::SlotBytes("F.DAT", 10), RecordBytes(MakeRecord({"One", "", "", "", "", ""})));
  EXPECT_EQ(testing::SlotBytes("F.DAT", 32002), RecordBytes(testing::RemovedRecord()));
}

/// Every command of the tool on `path`, with a CSV file of one good row for the imports.
std::vector<std::vector<std::string>> EveryCommand(const std::string& path) {
  WriteText("one.csv", "Title\nHeat\n");
  return {{"export", path},
          {"export", "--format", "json", path},
          {"check", path},
          {"report", "--date", "12-23-2026", path},
          {"import", "one.csv", path},
          {"import", "--dry-run", "one.csv", path}};
}

TEST(DataTool, PathsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  TempWorkDir dir;
  for (const testing::NotRegularFile& path : testing::MakeNotRegularFiles(dir.path())) {
    for (const std::vector<std::string>& args : EveryCommand(path.name)) {
      SCOPED_TRACE(std::string(path.kind) + ": " + ::testing::PrintToString(args));
      const fs::file_type kind = fs::status(path.name).type();
      const testing::FifoGuard guard(dir.path() / "PIPE.DAT");
      const Result r = Tool(args);
      EXPECT_EQ(r.status, args[0] == "check" ? 3 : 1);  // check: the file cannot be read
      EXPECT_NE(r.err.find("reelbox-data: Bad file name: " + path.name + " (not a regular file)"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(guard.Fired()) << "an open waited on the FIFO";
      EXPECT_EQ(fs::status(path.name).type(), kind);
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("."))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // No copy of an import left behind.
  EXPECT_EQ(left, (std::vector<std::string>{"DIR.DAT", "LINK.DAT", "PIPE.DAT", "SOCKET.DAT",
                                            "ZERO.DAT", "one.csv"}));
}

TEST(DataTool, TakesTheLocksThatTheProgramTakes) {
  struct Case {
    const char* name;
    FileLock held;  // by the other program: shared while it prints, exclusive while it adds
    std::vector<bool> refused;  // for each of EveryCommand
  };
  const Case cases[] = {
      {"the other program prints", FileLock::kShared, {false, false, false, false, true, false}},
      {"the other program adds or searches",
       FileLock::kExclusive,
       {true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    testing::WriteNumberedFile("F.DAT", 2);
    const std::string before = FileBytes("F.DAT");
    DataFile other;
    other.Open("F.DAT", c.held);
    const std::vector<std::vector<std::string>> commands = EveryCommand("F.DAT");
    for (std::size_t i = 0; i < commands.size(); ++i) {
      SCOPED_TRACE(std::string(c.name) + ": " + ::testing::PrintToString(commands[i]));
      const Result r = Tool(commands[i]);
      const int refusal = commands[i][0] == "check" ? 3 : 1;  // check: cannot be read
      EXPECT_EQ(r.status, c.refused[i] ? refusal : 0) << r.err;
      EXPECT_EQ(r.err.find("File in use by another program: F.DAT") != std::string::npos,
                c.refused[i])
          << r.err;
    }
    EXPECT_EQ(FileBytes("F.DAT"), before);
    other.Close();
    EXPECT_EQ(Tool(commands[4]).status, 0);  // once the other program is done, the import goes in
    EXPECT_EQ(fs::file_size("F.DAT"), 3 * kSlotSize);
  }
}

TEST(DataTool, UsageAndMissingFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // in the output or the errors
  };
  const Case cases[] = {
      {{},
       2,
       "reelbox-data: no command (export, import, check or report)\ntry 'reelbox-data --help'"},
      {{"--help"}, 0, "usage: reelbox-data COMMAND"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"export", "--help"}, 0, "usage: reelbox-data export"},
      {{"import", "--help"}, 0, "usage: reelbox-data import"},
      {{"check", "--help"}, 0, "usage: reelbox-data check"},
      {{"export"}, 2, "no FILE"},
      {{"export", "--format", "xml", "F.DAT"}, 2, "gcstar or sqlite"},
      {{"export", "--bogus", "F.DAT"}, 2, "unknown option '--bogus'"},
      {{"import", "only.csv"}, 2, "a CSV file and a data FILE"},
      {{"check", "A.DAT", "B.DAT"}, 2, "one FILE only"},
      {{"export", "MISSING.DAT"}, 1, "reelbox-data: Path not found: MISSING.DAT"},
      {{"check", "MISSING.DAT"}, 3, "Path not found"},
      {{"import", "missing.csv", "F.DAT"}, 1, "cannot read missing.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempWorkDir dir;
    const Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists("MISSING.DAT"));  // never created by reading it
  }
}

}  // namespace
}  // namespace reelbox
