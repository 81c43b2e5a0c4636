#include "store/data_file.hpp"

#include <gtest/gtest.h>

#include "support/errors.hpp"

#include <filesystem>
#include <fstream>

#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"

namespace reelbox {
namespace {

using testing::ErrorOf;

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::TempWorkDir;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ItemRecord, StoringATextKeepsSixtyCharactersBlankPadded) {
  ItemRecord record;
  record.SetField(1, std::string(75, 'T'));
  record.SetField(2, "Alien");
  record.SetField(6, "");
  EXPECT_EQ(record.Field(1), std::string(60, 'T'));
  EXPECT_EQ(record.Field(2), "Alien" + std::string(55, ' '));
  EXPECT_EQ(record.Field(6), std::string(60, ' '));
  EXPECT_EQ(RecordBytes(record).substr(60, 60), "Alien" + std::string(55, ' '));
  EXPECT_EQ(record.bytes[120], 0);  // fields not stored keep what they held
}

TEST(ItemRecord, RemovedSlotLayout) {
  const std::string bytes = RecordBytes(testing::RemovedRecord());
  EXPECT_EQ(bytes, "\xFE Empty" + std::string(353, ' '));
  EXPECT_TRUE(IsFreeSlot(testing::RemovedRecord()));
  EXPECT_FALSE(IsFreeSlot(ItemRecord{}));  // a slot of zero bytes is in use
  EXPECT_FALSE(IsFreeSlot(MakeRecord({" \xFE Empty", "", "", "", "", ""})));
}

TEST(DataFile, SlotCountRoundsHalvesToEven) {
  struct Case {
    std::size_t bytes;
    int slots;
  };
  const Case cases[] = {{0, 0},    {179, 0}, {180, 0}, {181, 1},   {360, 1},
                        {370, 1},  {540, 2}, {900, 2}, {1000, 3}, {11520000, 32000}};
  TempWorkDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes("F.DAT", std::string(c.bytes, 'x'));
    DataFile file;
    file.Open("F.DAT");
    EXPECT_EQ(file.CountSlots(), c.slots);
    EXPECT_EQ(SlotsInLength(c.bytes), c.slots);
  }
}

TEST(DataFile, MissingFileIsCreatedEmptyAndAnExistingOneNeverTruncated) {
  TempWorkDir dir;
  {
    DataFile file;
    file.Open("NEW.DAT");
    EXPECT_TRUE(fs::exists("NEW.DAT"));
    EXPECT_EQ(file.CountSlots(), 0);
    EXPECT_FALSE(file.PastEnd());
  }
  testing::WriteNumberedFile("OLD.DAT", 3);
  const std::string before = FileBytes("OLD.DAT");
  DataFile file;
  file.Open("OLD.DAT");
  file.Close();
  file.Open("OLD.DAT");
  file.Close();
  EXPECT_EQ(FileBytes("OLD.DAT"), before);
}

TEST(DataFile, ReadingPastTheEndGivesZeroBytes) {
  TempWorkDir dir;
  DataFile file;
  file.Open("EMPTY.DAT");
  ItemRecord record = MakeRecord({"junk", "", "", "", "", ""});
  file.ReadSlot(1, record);
  EXPECT_TRUE(file.PastEnd());
  EXPECT_EQ(record, ItemRecord{});
  EXPECT_FALSE(IsFreeSlot(record));
}

TEST(DataFile, ShortLastSlotIsFilledWithZeroBytes) {
  TempWorkDir dir;
  const ItemRecord first = MakeRecord({"One", "", "", "", "", ""});
  WriteBytes("SHORT.DAT", RecordBytes(first) + "0123456789");
  DataFile file;
  file.Open("SHORT.DAT");
  EXPECT_EQ(file.CountSlots(), 1);
  ItemRecord record;
  file.ReadSlot(1, record);
  EXPECT_FALSE(file.PastEnd());
  EXPECT_EQ(record, first);
  file.ReadSlot(2, record);
  EXPECT_TRUE(file.PastEnd());
  EXPECT_EQ(RecordBytes(record), "0123456789" + std::string(350, '\0'));
  file.ReadSlot(1, record);
  EXPECT_FALSE(file.PastEnd());
}

TEST(DataFile, WritesGoIntoTheirSlotAndExtendTheFile) {
  TempWorkDir dir;
  testing::WriteNumberedFile("W.DAT", 2);
  DataFile file;
  file.Open("W.DAT");
  ItemRecord record;
  file.ReadSlot(1, record);  // read ahead, then overwritten below
  const ItemRecord changed = MakeRecord({"Changed", "", "", "", "", ""});
  file.WriteSlot(2, changed);
  file.WriteSlot(3, testing::RemovedRecord());
  file.ReadSlot(2, record);
  EXPECT_EQ(record, changed);
  EXPECT_EQ(file.CountSlots(), 3);
  file.Close();
  file.Close();  // a second close does nothing
  EXPECT_EQ(testing::SlotBytes("W.DAT", 2), RecordBytes(changed));
  EXPECT_EQ(testing::SlotBytes("W.DAT", 3), RecordBytes(testing::RemovedRecord()));
  EXPECT_EQ(fs::file_size("W.DAT"), 3 * kSlotSize);
}

TEST(DataFile, ReadOnlyFileOpensForReadingAndAWriteFails) {
  TempWorkDir dir;
  testing::WriteNumberedFile("RO.DAT", 1);
  DataFile file;
  file.InjectFaults({.read_only = true});
  file.Open("RO.DAT");
  ItemRecord record;
  file.ReadSlot(1, record);
  EXPECT_FALSE(file.PastEnd());
  EXPECT_EQ(ErrorOf([&] { file.WriteSlot(2, record); }), error::kPermissionDenied);
  EXPECT_EQ(fs::file_size("RO.DAT"), kSlotSize);
}

TEST(DataFile, FailuresCarryTheirNumbers) {
  TempWorkDir dir;
  fs::create_directory("ADIR");
  DataFile file;
  EXPECT_EQ(ErrorOf([&] { file.Open("missing/dir/F.DAT"); }), error::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { file.Open("ADIR"); }), error::kPathFileAccess);
  EXPECT_FALSE(file.IsOpen());
  file.InjectFaults({.write = error::kDiskFull, .writes_before = 1});
  file.Open("FULL.DAT");
  file.WriteSlot(1, MakeRecord({"kept", "", "", "", "", ""}));
  EXPECT_EQ(ErrorOf([&] { file.WriteSlot(2, ItemRecord{}); }), error::kDiskFull);
  file.Close();
  EXPECT_EQ(fs::file_size("FULL.DAT"), kSlotSize);
}

}  // namespace
}  // namespace reelbox
