#include "store/data_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/errors.hpp"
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

TEST(DataFile, SlotCountRoundsHalvesToEven) {
  struct Case {
    std::size_t bytes;
    int slots;
  };
  const Case cases[] = {{0, 0},   {179, 0}, {180, 0}, {181, 1},  {360, 1},
                        {370, 1}, {540, 2}, {900, 2}, {1000, 3}, {11520000, 32000}};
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

TEST(DataFile, UseBeforeOpeningAndSlotZeroAreProgrammingErrors) {
  // A fault of the program, never a platform error that an activity's trap would report as
  // a file error and go on.
  TempWorkDir dir;
  DataFile file;
  ItemRecord record;
  EXPECT_THROW(file.ReadSlot(1, record), std::logic_error);
  EXPECT_THROW(file.WriteSlot(1, record), std::logic_error);
  EXPECT_THROW(file.CountSlots(), std::logic_error);
  file.Open("F.DAT");
  EXPECT_THROW(file.ReadSlot(0, record), std::logic_error);
  EXPECT_THROW(file.WriteSlot(0, record), std::logic_error);
  EXPECT_EQ(testing::FileBytes("F.DAT"), "");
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
  EXPECT_EQ(ErrorOf([&] { file.Open("ADIR"); }), error::kBadFileName);  // not a regular file
  EXPECT_FALSE(file.IsOpen());
  file.InjectFaults({.write = error::kDiskFull, .writes_before = 1});
  file.Open("FULL.DAT");
  file.WriteSlot(1, MakeRecord({"kept", "", "", "", "", ""}));
  EXPECT_EQ(ErrorOf([&] { file.WriteSlot(2, ItemRecord{}); }), error::kDiskFull);
  file.Close();
  EXPECT_EQ(fs::file_size("FULL.DAT"), kSlotSize);
}

TEST(DataFile, OnlyRegularFilesAreOpenedAndNothingWaits) {
  TempWorkDir dir;
  const std::vector<testing::NotRegularFile> paths = testing::MakeNotRegularFiles(dir.path());
  struct Open {
    const char* name;
    std::function<void(DataFile&, const std::string&)> open;
  };
  const Open opens[] = {
      {"Open", [](DataFile& f, const std::string& path) { f.Open(path); }},
      {"Open, shared lock",
       [](DataFile& f, const std::string& path) { f.Open(path, FileLock::kShared); }},
      {"OpenForWriting", [](DataFile& f, const std::string& path) { f.OpenForWriting(path); }},
      {"OpenForReading", [](DataFile& f, const std::string& path) { f.OpenForReading(path); }},
  };
  for (const testing::NotRegularFile& path : paths) {
    for (const Open& open : opens) {
      SCOPED_TRACE(std::string(path.kind) + ", " + open.name);
      const testing::FifoGuard guard(dir.path() / "PIPE.DAT");
      DataFile file;
      EXPECT_EQ(ErrorOf([&] { open.open(file, path.name); }), error::kBadFileName);
      EXPECT_FALSE(file.IsOpen());
      EXPECT_FALSE(guard.Fired()) << "the open waited for a writer";
    }
  }
  // A symbolic link to a regular file is followed.
  testing::WriteNumberedFile("REAL.DAT", 2);
  fs::create_symlink("REAL.DAT", "LINKED.DAT");
  DataFile file;
  file.Open("LINKED.DAT", FileLock::kExclusive);
  EXPECT_EQ(file.CountSlots(), 2);
  file.WriteSlot(3, testing::RemovedRecord());
  file.Close();
  EXPECT_EQ(fs::file_size("REAL.DAT"), 3 * kSlotSize);
}

TEST(DataFile, LocksOfTwoOpensOfOneFile) {
  // Locks belong to the open file, so two opens in one process meet as two programs would.
  struct Case {
    FileLock first;
    FileLock second;
    bool refused;
  };
  const Case cases[] = {
      {FileLock::kShared, FileLock::kShared, false},
      {FileLock::kShared, FileLock::kExclusive, true},
      {FileLock::kExclusive, FileLock::kShared, true},
      {FileLock::kExclusive, FileLock::kExclusive, true},
      {FileLock::kNone, FileLock::kExclusive, false},
      {FileLock::kExclusive, FileLock::kNone, false},
  };
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.first) << " then " << static_cast<int>(c.second));
    DataFile holder;
    holder.Open("F.DAT", c.first);
    DataFile other;
    EXPECT_EQ(ErrorOf([&] { other.Open("F.DAT", c.second); }), c.refused ? error::kFileInUse : 0);
    EXPECT_EQ(ErrorOf([&] { other.OpenForReading("F.DAT", c.second); }),
              c.refused ? error::kFileInUse : 0);
    EXPECT_EQ(other.IsOpen(), !c.refused);
    other.Close();
    holder.Close();
    other.Open("F.DAT", c.second);  // free again once the holder has closed it
    EXPECT_TRUE(other.IsOpen());
  }
  EXPECT_EQ(PlatformError(error::kFileInUse).what(), std::string("File in use by another program"));
}

TEST(DataFile, WritesGoOnlyIntoTheFileOpenedWithinItsLength) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // what another program does while the file is open
    std::int64_t slot;
    bool written;
  };
  const ItemRecord other = MakeRecord({"Another program's", "", "", "", "", ""});
  const Case cases[] = {
      {"nothing: a slot within the file", [] {}, 2, true},
      {"nothing: the slot right after the end", [] {}, 4, true},
      {"nothing: a slot past the end", [] {}, 5, false},
      {"a file renamed over it",
       [&] {
         testing::WriteDataFile("NEW.DAT", {other});
         fs::rename("NEW.DAT", "F.DAT");
       },
       2, false},
      {"removed", [] { fs::remove("F.DAT"); }, 2, false},
      {"cut short to one slot", [] { fs::resize_file("F.DAT", kSlotSize); }, 3, false},
      {"cut short: the slot right after the new end", [] { fs::resize_file("F.DAT", kSlotSize); },
       2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::WriteNumberedFile("F.DAT", 3);
    DataFile file;
    file.Open("F.DAT", FileLock::kExclusive);
    c.meanwhile();
    const std::string before = fs::exists("F.DAT") ? FileBytes("F.DAT") : "";
    const ItemRecord changed = MakeRecord({"Changed", "", "", "", "", ""});
    EXPECT_EQ(ErrorOf([&] { file.WriteSlot(c.slot, changed); }),
              c.written ? 0 : error::kFileChanged);
    file.Close();
    if (c.written) {
      EXPECT_EQ(testing::SlotBytes("F.DAT", static_cast<int>(c.slot)), RecordBytes(changed));
    } else {
      EXPECT_EQ(fs::exists("F.DAT") ? FileBytes("F.DAT") : "", before);  // nothing written anywhere
    }
  }
}

TEST(DataFile, SlotCountsAndPositionsAre64Bit) {
  struct Case {
    std::uint64_t bytes;
    std::int64_t slots;
  };
  const Case cases[] = {
      {2147483648ull * 360, 2147483648ll},        // 2^31 slots: the first past 32 bits
      {4294967297ull * 360, 4294967297ll},        // 2^32 + 1 slots
      {858993459200ull, 2386092942ll},            // 800 GiB, as truncate -s 800G makes it
      {2147483647ull * 360 + 180, 2147483648ll},  // a half slot goes to the even neighbour
      {2147483648ull * 360 + 180, 2147483648ll},
  };
  TempWorkDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SlotsInLength(c.bytes), c.slots);
    testing::SizedFile("HUGE.DAT", c.bytes);
    DataFile file;
    file.Open("HUGE.DAT", FileLock::kExclusive);
    EXPECT_EQ(file.CountSlots(), c.slots);
    // Slots far out read as zero bytes; the slot right after the end can be written.
    ItemRecord record = MakeRecord({"junk", "", "", "", "", ""});
    file.ReadSlot(c.slots - 1, record);
    EXPECT_EQ(record, ItemRecord{});
    const std::int64_t after = static_cast<std::int64_t>(c.bytes / kSlotSize) + 1;
    file.WriteSlot(after, testing::RemovedRecord());
    file.ReadSlot(after, record);
    EXPECT_EQ(record, testing::RemovedRecord());
    EXPECT_EQ(file.Length(), static_cast<std::uint64_t>(after) * kSlotSize);
    file.Close();
    fs::remove("HUGE.DAT");
  }
}

TEST(DataFile, AFailedFlushIsReportedWhenTheFileIsClosed) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  DataFile file;
  file.InjectFaults({.flush = error::kDeviceIoError});
  file.Open("F.DAT");
  file.Close();  // nothing written, nothing to flush
  file.Open("F.DAT");
  file.WriteSlot(1, testing::RemovedRecord());
  EXPECT_EQ(ErrorOf([&] { file.Close(); }), error::kDeviceIoError);
  EXPECT_FALSE(file.IsOpen());
}

TEST(DataFile, StoredSlotsLeaveOutTheHolesOfASparseFile) {
  TempWorkDir dir;
  testing::SizedFile("SPARSE.DAT", 858993459200ull);
  DataFile file;
  file.Open("SPARSE.DAT");
  const DataFile::StoredSlots none = file.StoredSlotsFrom(1);
  if (none.first == 1)
    GTEST_SKIP() << "the file system here does not tell where a file's holes are";
  EXPECT_GT(none.first, file.CountSlots());
  file.WriteSlot(1, MakeRecord({"first", "", "", "", "", ""}));
  file.WriteSlot(100000, MakeRecord({"far out", "", "", "", "", ""}));
  const DataFile::StoredSlots start = file.StoredSlotsFrom(1);
  EXPECT_EQ(start.first, 1);
  EXPECT_GT(start.end, 1);
  EXPECT_LT(start.end, 100);
  const DataFile::StoredSlots far = file.StoredSlotsFrom(start.end);
  EXPECT_GT(far.first, start.end);
  EXPECT_LE(far.first, 100000);
  EXPECT_GT(far.end, 100000);
  ItemRecord record;
  for (std::int64_t k = start.end; k < far.first; k += 997) {
    file.ReadSlot(k, record);
    ASSERT_EQ(record, ItemRecord{}) << k;  // what lies in a hole is zero bytes
  }
  EXPECT_GT(file.StoredSlotsFrom(far.end).first, file.CountSlots());
  // A plain file is stored all through.
  testing::WriteNumberedFile("PLAIN.DAT", 300);
  DataFile plain;
  plain.Open("PLAIN.DAT");
  EXPECT_EQ(plain.StoredSlotsFrom(1).first, 1);
  EXPECT_GT(plain.StoredSlotsFrom(1).end, 300);
}

// --- Slots read in place ---------------------------------------------------------------------

/// The Titles of the slots of a run read in place, trailing blanks cut.
std::vector<std::string> TitlesOf(std::span<const std::uint8_t> run) {
  std::vector<std::string> titles;
  EXPECT_EQ(run.size() % kSlotSize, 0u);
  for (std::size_t at = 0; at + kSlotSize <= run.size(); at += kSlotSize) {
    const RecordView slot(run.subspan(at).first<kSlotSize>());
    std::string title(slot.Field(1));
    title.erase(title.find_last_not_of(' ') + 1);
    titles.push_back(title);
  }
  return titles;
}

TEST(DataFile, SlotsReadInPlaceAreTheWholeSlotsOfOneReadAhead) {
  TempWorkDir dir;
  testing::WriteNumberedFile("N.DAT", 600);
  DataFile file;
  file.Open("N.DAT");
  struct Case {
    const char* name;
    std::int64_t first;
    std::int64_t most;
    std::vector<std::string> titles;  // first and last of the run
    std::size_t count;
  };
  const Case cases[] = {
      {"from the first slot, at most 3", 1, 3, {"Title 1", "Title 3"}, 3},
      {"within what was read ahead", 250, 64, {"Title 250", "Title 256"}, 7},
      {"past it, read ahead afresh", 257, 1000, {"Title 257", "Title 512"}, 256},
      {"back to an earlier slot", 2, 2, {"Title 2", "Title 3"}, 2},
      {"up to the file's last slot", 590, 64, {"Title 590", "Title 600"}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> titles = TitlesOf(file.ReadSlotsInPlace(c.first, c.most));
    ASSERT_EQ(titles.size(), c.count);
    EXPECT_EQ(titles.front(), c.titles.front());
    EXPECT_EQ(titles.back(), c.titles.back());
    EXPECT_FALSE(file.PastEnd());
  }
  EXPECT_TRUE(file.ReadSlotsInPlace(601, 64).empty());  // past the end: nothing whole
}

TEST(DataFile, ASlotNotWholeIsNotReadInPlaceAndReadSlotFillsIt) {
  TempWorkDir dir;
  const ItemRecord first = MakeRecord({"One", "", "", "", "", ""});
  WriteBytes("SHORT.DAT", RecordBytes(first) + RecordBytes(first) + "0123456789");
  DataFile file;
  file.Open("SHORT.DAT");
  EXPECT_EQ(TitlesOf(file.ReadSlotsInPlace(1, 64)), (std::vector<std::string>{"One", "One"}));
  EXPECT_TRUE(file.ReadSlotsInPlace(3, 64).empty());
  ItemRecord record;
  file.ReadSlot(3, record);
  EXPECT_TRUE(file.PastEnd());
  EXPECT_EQ(RecordBytes(record), "0123456789" + std::string(350, '\0'));
  EXPECT_EQ(TitlesOf(file.ReadSlotsInPlace(2, 64)), std::vector<std::string>{"One"});
  EXPECT_FALSE(file.PastEnd());
}

TEST(DataFile, SlotsReadInPlaceAfterAWriteShowTheSlotWritten) {
  TempWorkDir dir;
  testing::WriteNumberedFile("W.DAT", 5);
  DataFile file;
  file.Open("W.DAT");
  EXPECT_EQ(TitlesOf(file.ReadSlotsInPlace(1, 5)).at(2), "Title 3");
  file.WriteSlot(3, MakeRecord({"Changed", "", "", "", "", ""}));
  EXPECT_EQ(TitlesOf(file.ReadSlotsInPlace(1, 5)),
            (std::vector<std::string>{"Title 1", "Title 2", "Changed", "Title 4", "Title 5"}));
}

}  // namespace
}  // namespace reelbox
