// reelbox-data check: what is odd in a data file, a file over the capacity, and the true
// count of a huge sparse file.
#include <gtest/gtest.h>

#include <string>

#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/tool_run.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox {
namespace {

using testing::MakeRecord;
using testing::RecordBytes;
using testing::TempWorkDir;
using Result = testing::ToolResult;
using testing::Tool;
using testing::WriteText;

TEST(DataTool, Check) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::vector<std::string> findings;
  };
  const std::string good = RecordBytes(MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "5"}));
  const std::string removed = RecordBytes(testing::RemovedRecord());
  const Case cases[] = {
      {"clean", good + removed + good, 0, {"no findings"}},
      {"a short last slot",
       good + std::string(200, ' '),
       1,
       {"the length, 560 bytes, is not a multiple of 360", "slot 2 is short: 200 of 360 bytes"}},
      {"bytes never read",
       good + std::string(10, ' '),
       1,
       {"the last 10 bytes, after slot 1, are never read"}},
      {"zero bytes and a quote",
       RecordBytes(MakeRecord({std::string("He\0at", 5), "Al \"Pacino\"", "", "", "", ""})),
       1,
       {"slot 1: Title holds zero bytes: \"He\\x00at\"", "slot 1: Actors holds a double quote"}},
      // What REELBOX and import store for the glyphs of control codes is no finding.
      {"glyphs of control codes",
       RecordBytes(MakeRecord({"Chapter \x15 2 \x01", "\x1b[2J", "", "", "", "\x7f"})) + good,
       1,
       {"findings:\n  slot 1: Value \"\xE2\x8C\x82\" counts as 0\n"}},
      // However the file stores them, a run of slots of zero bytes is one line.
      {"slots of zero bytes",
       good + std::string(3 * kSlotSize, '\0') + good + std::string(kSlotSize, '\0'),
       1,
       {"findings:\n  slots 2 to 4: zero bytes only\n  slot 6: zero bytes only\n"}},
      {"a Value with a zero byte",
       RecordBytes(MakeRecord({"Heat", "", "", "", "", std::string("$\0", 2)})),
       1,
       {"slot 1: Value \"$\\x00\" counts as 0"}},
      {"a Value that counts 0",
       RecordBytes(MakeRecord({"Heat", "", "", "", "", "$5"})),
       1,
       {"slot 1: Value \"$5\" counts as 0"}},
      {"a Value of 0 is a number",
       RecordBytes(MakeRecord({"Heat", "", "", "", "", "0.00"})),
       0,
       {"no findings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    WriteText("F.DAT", c.bytes);
    const Result r = Tool({"check", "F.DAT"});
    EXPECT_EQ(r.status, c.status);
    for (const std::string& f : c.findings) EXPECT_NE(r.out.find(f), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("control"), std::string::npos) << r.out;
  }
  TempWorkDir dir;
  WriteText("F.DAT", good + removed + good);
  EXPECT_EQ(Tool({"check", "F.DAT"}).out,
            "F.DAT: 1080 bytes, 3 slots\n  records in use: 2\n  removed slots:  1\nno findings\n");
}

TEST(DataTool, CheckOverCapacity) {
  TempWorkDir dir;
  testing::WriteNumberedFile("BIG.DAT", 32001);
  const Result r = Tool({"check", "BIG.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("32001 slots: more than the 32000 a data file may hold"), std::string::npos);
}

TEST(DataTool, CheckTellsTheTrueCountOfAHugeSparseFile) {
  struct Case {
    const char* name;
    std::uint64_t bytes;
    std::string out;
  };
  const Case cases[] = {
      {"2^31 slots", 2147483648ull * kSlotSize,
       "HUGE.DAT: 773094113280 bytes, 2147483648 slots\n"
       "  records in use: 2147483648\n"
       "  removed slots:  0\n"
       "findings:\n"
       "  slots 1 to 2147483648: zero bytes only\n"
       "  2147483648 slots: more than the 32000 a data file may hold\n"},
      {"2^32 + 1 slots", 4294967297ull * kSlotSize,
       "HUGE.DAT: 1546188226920 bytes, 4294967297 slots\n"
       "  records in use: 4294967297\n"
       "  removed slots:  0\n"
       "findings:\n"
       "  slots 1 to 4294967297: zero bytes only\n"
       "  4294967297 slots: more than the 32000 a data file may hold\n"},
      {"800 GiB, as truncate -s 800G makes it", 858993459200ull,
       "HUGE.DAT: 858993459200 bytes, 2386092942 slots\n"
       "  records in use: 2386092942\n"
       "  removed slots:  0\n"
       "findings:\n"
       "  slots 1 to 2386092942: zero bytes only\n"
       "  the length, 858993459200 bytes, is not a multiple of 360\n"
       "  the last 80 bytes, after slot 2386092942, are never read\n"
       "  2386092942 slots: more than the 32000 a data file may hold\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::SizedFile("HUGE.DAT", c.bytes);
    {
      DataFile probe;
      probe.OpenForReading("HUGE.DAT");
      if (probe.StoredSlotsFrom(1).first == 1)
        GTEST_SKIP() << "the file system here does not tell a file's holes";
    }
    const Result r = Tool({"check", "HUGE.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
  // A record at the start and one far out, with a hole between them.
  TempWorkDir dir;
  testing::SizedFile("HUGE.DAT", 858993459200ull);
  {
    DataFile file;
    file.Open("HUGE.DAT");
    file.WriteSlot(1, MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "5"}));
    file.WriteSlot(2000000000, testing::RemovedRecord());
  }
  const Result r = Tool({"check", "HUGE.DAT"});
  EXPECT_NE(
      r.out.find("HUGE.DAT: 858993459200 bytes, 2386092942 slots\n  records in use: 2386092941\n"
                 "  removed slots:  1\n"),
      std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find(" to 2386092942: zero bytes only"), std::string::npos);
  EXPECT_EQ(r.out.find("slot 1:"), std::string::npos);  // the record is read and is fine
}

}  // namespace
}  // namespace reelbox
