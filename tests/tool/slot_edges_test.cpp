// reelbox-data at the edges of the data file: import reuses every removed slot of the first
// 32000, the file's last one too; check takes a file of exactly 32000 slots as it should be,
// and tells the bytes of a field as the glyphs they are (DEL is "⌂").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox {
namespace {

using testing::MakeRecord;
using testing::RecordBytes;
using testing::RemovedRecord;

/// A file of `count` records in use with slot `removed` removed.
void NumberedWithRemoved(int count, int removed) {
  testing::WriteNumberedFile("F.DAT", count);
  DataFile file;
  file.Open("F.DAT");
  file.WriteSlot(removed, RemovedRecord());
  file.Close();
}

TEST(ImportSlots, ARemovedSlotThatIsTheFilesLastIsReused) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int slot;   // where the record goes
    int slots;  // the file's slots afterwards
  };
  const Case cases[] = {
      {"the last of three", [] { NumberedWithRemoved(3, 3); }, 3, 3},
      {"the only slot", [] { testing::WriteDataFile("F.DAT", {RemovedRecord()}); }, 1, 1},
      {"slot 32000 of a full file", [] { NumberedWithRemoved(32000, 32000); }, 32000, 32000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempWorkDir dir;
    c.make();
    testing::WriteText("new.csv", "Title\nNew\n");
    const testing::ToolResult r = testing::Tool({"import", "new.csv", "F.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 record to F.DAT (1 into removed slots, 0 after the last slot)\n");
    EXPECT_EQ(testing::SlotBytes("F.DAT", c.slot),
              RecordBytes(MakeRecord({"New", "", "", "", "", ""})));
    EXPECT_EQ(testing::FileBytes("F.DAT").size(), static_cast<std::size_t>(c.slots) * kSlotSize);
  }
}

TEST(CheckSlots, TheCapacityAndTheGlyphsOfFieldBytes) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {"exactly 32000 slots: as a data file may be",
       [] { testing::WriteNumberedFile("F.DAT", 32000); }, 0,
       "F.DAT: 11520000 bytes, 32000 slots\n  records in use: 32000\n  removed slots:  0\n"
       "no findings\n"},
      {"32001 slots: one too many", [] { testing::WriteNumberedFile("F.DAT", 32001); }, 1,
       "F.DAT: 11520360 bytes, 32001 slots\n  records in use: 32001\n  removed slots:  0\n"
       "findings:\n  32001 slots: more than the 32000 a data file may hold\n"},
      {"DEL bytes in the text fields: glyphs, as REELBOX stores them",
       [] {
         testing::WriteDataFile("F.DAT", {MakeRecord({"Heat\x7f", "\x7f", "", "", "", "5"})});
       },
       0, "F.DAT: 360 bytes, 1 slot\n  records in use: 1\n  removed slots:  0\nno findings\n"},
      {"a DEL byte as the Value: found, shown as its glyph, counting 0",
       [] {
         testing::WriteDataFile("F.DAT", {MakeRecord({"Heat", "", "", "", "", "\x7f"})});
       },
       1,
       "F.DAT: 360 bytes, 1 slot\n  records in use: 1\n  removed slots:  0\nfindings:\n"
       "  slot 1: Value \"\xE2\x8C\x82\" counts as 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempWorkDir dir;
    c.make();
    const testing::ToolResult r = testing::Tool({"check", "F.DAT"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.report);
  }
}

}  // namespace
}  // namespace reelbox
