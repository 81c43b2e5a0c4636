// A Title that would begin with the mark of a removed record (byte 254, the block "■") is
// never stored, whichever way a Title is stored: adding, editing in the record browser,
// importing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "text/cp437.hpp"
#include "tool/data_tool.hpp"

namespace reelbox {
namespace {

using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::SlotBytes;

const std::string kMark = "\xFE";

struct Case {
  const char* name;
  std::string title;  // code page 437
  bool refused;
};
const Case kCases[] = {
    {"the mark first", kMark + "Alien", true},
    {"the mark alone", kMark, true},
    {"the mark after blanks", "  " + kMark + "Alien", true},
    {"the mark inside", "A" + kMark + "lien", false},
    {"the removed slot's own text", kMark + " Empty", true},
};

ItemRecord Record(const std::string& title) {
  return MakeRecord({title, "Actor", "1999", "VHS", "R", "5"});
}

TEST(TitleMark, AddingAsksTheTitleAgain) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Record("Heat")});
    // The Title, then (when it was refused) a plain one, the other fields, and the quit.
    std::string keys = c.title + "\r";
    if (c.refused) keys += "Second\r";
    keys += "Actor\r1999\rVHS\rR\r5\r";
    // A second record, which must not go into the slot of the first.
    keys += "Third\rActor\r1999\rVHS\rR\r5\r\ry";
    p.terminal().Type(keys);
    p.EnterActivity("ADD   ");
    AddRecords(p.console(), p.state, p.file);
    EXPECT_EQ(p.terminal().BellCount(), c.refused ? 1 : 0);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2), RecordBytes(Record(c.refused ? "Second" : c.title)));
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 3), RecordBytes(Record("Third")));
  }
}

TEST(TitleMark, TheRecordEditorRefusesTheMarkAtTheStartOfTheTitle) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Record("Heat")});
    // View all, edit: the Title typed, Enter through the other fields, save; then quit.
    p.terminal().Type("\r\re" + c.title + "\r\r\r\r\r\r" + "y").Settle().Type("q");
    p.terminal().KeepHistory(true);
    p.EnterActivity("SEARCH");
    SearchActivity(p.console(), p.state, p.file);
    // A refused mark beeps and is left out: what is saved is the rest of what was typed.
    std::string saved = c.title;
    if (c.refused) saved.erase(saved.find(kMark), 1);
    const std::string first = saved.substr(std::min(saved.find_first_not_of(' '), saved.size()));
    EXPECT_EQ(p.terminal().BellCount(), c.refused ? 1 : 0);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(Record(saved.empty() ? "Heat" : saved)));
    EXPECT_TRUE(first.empty() || first[0] != kMark[0]);
  }
}

TEST(TitleMark, ImportReportsTheLineAndWritesNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempWorkDir dir;
    testing::WriteDataFile("F.DAT", {Record("Heat")});
    const std::string before = FileBytes("F.DAT");
    std::ofstream("new.csv", std::ios::binary) << "Title,Value\r\nFirst,1\r\n"
                                               << Cp437ToUtf8(c.title) << ",2\r\n";
    std::ostringstream out, err;
    const int status = DataToolMain({"import", "new.csv", "F.DAT"}, out, err);
    if (c.refused) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(err.str().find("new.csv:3: Title begins with \xE2\x96\xA0"), std::string::npos)
          << err.str();
      EXPECT_EQ(FileBytes("F.DAT"), before);
    } else {
      EXPECT_EQ(status, 0) << err.str();
      EXPECT_EQ(SlotBytes("F.DAT", 3), RecordBytes(MakeRecord({c.title, "", "", "", "", "2"})));
    }
  }
}

}  // namespace
}  // namespace reelbox
