// Two users of one data file in one process: the locks of each kind of user, the slot looked
// at again before it is written, and the read-ahead looked at again before it is shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/data_file_update.hpp"
#include "support/data_files.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::TempWorkDir;

/// A user of the data file, as each part of the programs opens it.
struct User {
  const char* name;
  std::function<void(std::optional<DataFile>&, std::optional<DataFileUpdate>&)> open;
};

const User kReader = {"a reader (export, check)", [](auto& file, auto&) {
                        file.emplace();
                        file->OpenForReading("F.DAT");
                      }};
const User kPrint = {"PRINT Database", [](auto& file, auto&) {
                       file.emplace();
                       file->Open("F.DAT", FileLock::kReadSession);
                     }};
const User kAdd = {"ADD", [](auto& file, auto&) {
                     file.emplace();
                     file->OpenForWriting("F.DAT");
                   }};
const User kSearch = {"SEARCH", [](auto& file, auto&) {
                        file.emplace();
                        file->Open("F.DAT", FileLock::kWriteSession);
                      }};
const User kImport = {"an import", [](auto&, auto& update) { update.emplace("F.DAT"); }};

TEST(FileSharing, WhoMayOpenTheFileBesideWhom) {
  struct Case {
    const User& first;
    const User& second;
    bool refused;
  };
  const Case cases[] = {
      // Readers beside anybody but an import.
      {kReader, kReader, false},
      {kAdd, kReader, false},
      {kSearch, kReader, false},
      {kPrint, kReader, false},
      {kReader, kAdd, false},
      {kReader, kSearch, false},
      {kPrint, kPrint, false},
      // Two writers never; nor a writer beside PRINT's prompts.
      {kAdd, kAdd, true},
      {kAdd, kSearch, true},
      {kSearch, kAdd, true},
      {kAdd, kPrint, true},
      {kPrint, kSearch, true},
      // An import holds the file alone, and is kept out by everybody.
      {kImport, kReader, true},
      {kImport, kPrint, true},
      {kImport, kAdd, true},
      {kImport, kImport, true},
      {kReader, kImport, true},
      {kPrint, kImport, true},
      {kAdd, kImport, true},
      {kSearch, kImport, true},
  };
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.second.name) + " beside " + c.first.name);
    std::optional<DataFile> first_file, second_file;
    std::optional<DataFileUpdate> first_update, second_update;
    c.first.open(first_file, first_update);
    EXPECT_EQ(ErrorOf([&] { c.second.open(second_file, second_update); }),
              c.refused ? error::kFileInUse : 0);
    // Once the first has let go, the second gets in.
    first_file.reset();
    first_update.reset();
    second_file.reset();
    second_update.reset();
    EXPECT_EQ(ErrorOf([&] { c.second.open(second_file, second_update); }), 0);
  }
}

TEST(FileSharing, AWriteSessionWritesBesideReadersOnlyOnceTheyAreDone) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  const ItemRecord added = MakeRecord({"Alien", "", "", "", "", ""});
  DataFile add;
  add.OpenForWriting("F.DAT");
  add.SetReaderWait(std::chrono::milliseconds(50));
  {
    // A reader that holds the file past the wait: the write is refused, nothing goes in.
    DataFile reader;
    reader.OpenForReading("F.DAT");
    const std::string before = FileBytes("F.DAT");
    EXPECT_EQ(ErrorOf([&] { add.WriteSlot(3, added); }), error::kFileInUse);
    EXPECT_EQ(FileBytes("F.DAT"), before);
    // The session goes on: it still keeps other writers out and readers still get in.
    DataFile other;
    EXPECT_EQ(ErrorOf([&] { other.OpenForWriting("F.DAT"); }), error::kFileInUse);
    EXPECT_EQ(ErrorOf([&] { other.OpenForReading("F.DAT"); }), 0);
  }
  // A reader that is done within the wait is waited for.
  add.SetReaderWait(std::chrono::seconds(20));
  auto reader = std::make_unique<DataFile>();
  reader->OpenForReading("F.DAT");
  std::thread done([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    reader.reset();
  });
  EXPECT_EQ(ErrorOf([&] { add.WriteSlot(3, added); }), 0);
  done.join();
  // After the write the file is shared again: a reader gets in while the session lasts.
  DataFile after;
  EXPECT_EQ(ErrorOf([&] { after.OpenForReading("F.DAT"); }), 0);
  after.Close();
  add.Close();
  EXPECT_EQ(testing::SlotBytes("F.DAT", 3), RecordBytes(added));
}

TEST(FileSharing, ASlotIsWrittenOnlyWhileItHoldsWhatWasSeenThere) {
  const ItemRecord mine = MakeRecord({"Mine", "", "", "", "", ""});
  const ItemRecord theirs = MakeRecord({"Backup 2", "", "", "", "", ""});
  const ItemRecord shown = MakeRecord({"Title 2", "Actor", "1999", "VHS", "PG", "1"});
  // The file: Title 1, a removed slot, Title 3 (three slots, 1080 bytes).
  const std::vector<ItemRecord> file = {MakeRecord({"Title 1", "", "", "", "", ""}),
                                        testing::RemovedRecord(), shown};
  struct Case {
    const char* name;
    std::int64_t slot;
    SlotSeen seen;
    std::vector<ItemRecord> copied_over;  // what `cp` puts in the file's place meanwhile
    bool written;
  };
  const Case cases[] = {
      {"a free slot, still free", 2, SlotSeen::Free(), file, true},
      {"a free slot, a record there now", 2, SlotSeen::Free(), {file[0], theirs, file[2]}, false},
      {"the end, still the end", 4, SlotSeen::EndOfFile(3 * kSlotSize), file, true},
      {"the end, a record after it now",
       4,
       SlotSeen::EndOfFile(3 * kSlotSize),
       {file[0], file[1], file[2], theirs},
       false},
      {"the record shown, unchanged", 3, SlotSeen::Holding(shown), file, true},
      {"the record shown, another there now",
       3,
       SlotSeen::Holding(shown),
       {file[0], file[1], theirs},
       false},
      {"the record shown, the file cut within it",
       3,
       SlotSeen::Holding(shown),
       {file[0], file[1]},
       false},
      {"anything", 3, SlotSeen::Anything(), {file[0], file[1], theirs}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::WriteDataFile("F.DAT", file);
    testing::WriteDataFile("BACKUP.DAT", c.copied_over);
    DataFile add;
    add.OpenForWriting("F.DAT");
    struct stat before {};
    ASSERT_EQ(::stat("F.DAT", &before), 0);
    testing::CopyInPlace("BACKUP.DAT", "F.DAT");
    struct stat after {};
    ASSERT_EQ(::stat("F.DAT", &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);  // the same file: only its bytes tell
    const std::string copied = FileBytes("F.DAT");
    EXPECT_EQ(ErrorOf([&] { add.WriteSlot(c.slot, mine, c.seen); }),
              c.written ? 0 : error::kFileChanged);
    add.Close();
    if (c.written) {
      EXPECT_EQ(testing::SlotBytes("F.DAT", static_cast<int>(c.slot)), RecordBytes(mine));
    } else {
      EXPECT_TRUE(FileBytes("F.DAT") == copied);  // not a byte of theirs lost
    }
  }
}

TEST(FileSharing, ARecordReadAheadIsLookedAtAgainBeforeItIsShown) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 3);
  testing::WriteDataFile("BACKUP.DAT", {MakeRecord({"Backup 1", "", "", "", "", ""}),
                                        MakeRecord({"Backup 2", "", "", "", "", ""})});
  DataFile search;
  search.Open("F.DAT", FileLock::kWriteSession);
  ASSERT_EQ(search.ReadSlotsInPlace(1, 3).size(), 3 * kSlotSize);
  EXPECT_TRUE(search.StillAsReadAhead(2));  // nobody changed it
  testing::CopyInPlace("BACKUP.DAT", "F.DAT");
  EXPECT_FALSE(search.StillAsReadAhead(2));
  // Read afresh: the file as it is now, two slots of the backup.
  const std::span<const std::uint8_t> run = search.ReadSlotsInPlace(2, 2);
  ASSERT_EQ(run.size(), kSlotSize);
  EXPECT_EQ(RecordView(run.first<kSlotSize>()).Field(1).substr(0, 8), "Backup 2");
  EXPECT_TRUE(search.StillAsReadAhead(2));
  EXPECT_TRUE(search.ReadSlotsInPlace(3, 1).empty());
  // Another file renamed into its place: the file read is no longer the catalogue.
  testing::WriteNumberedFile("NEW.DAT", 3);
  fs::rename("NEW.DAT", "F.DAT");
  EXPECT_EQ(ErrorOf([&] { search.StillAsReadAhead(2); }), error::kFileChanged);
}

TEST(FileSharing, AFileThatCanNeitherBeMadeNorReadGivesTheFirstReason) {
  TempWorkDir dir;
  DataFile file;
  file.InjectFaults({.read_only = true});  // a directory the user may not write
  // Not "Path not found" from the read-only retry: the file could not be made.
  EXPECT_EQ(ErrorOf([&] { file.Open("MISSING.DAT"); }), error::kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { file.OpenForWriting("MISSING.DAT"); }), error::kPermissionDenied);
  EXPECT_FALSE(fs::exists("MISSING.DAT"));
  // A file that is there opens for reading, as before.
  testing::WriteNumberedFile("THERE.DAT", 1);
  file.Open("THERE.DAT");
  EXPECT_EQ(file.CountSlots(), 1);
}

}  // namespace
}  // namespace reelbox
