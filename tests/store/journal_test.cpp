// The journal of an update of many slots: an update stopped where no program can catch it
// (here a child process that ends in the middle of its writes, as a kill would end it) is
// put back by the next open of the file, byte for byte, and said once; a journal torn while
// it was written is told from a whole one; the journal keeps the file's mode, lies beside
// the file a link leads to, and is left alone while another program holds the file.
#include "store/journal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/data_file_update.hpp"
#include "store/load_file.hpp"
#include "store/named_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// Runs `writes` on an update of `path` in a child process that then ends at once, without
/// committing or rolling back, as a kill part way would leave it.
void StopPartWay(const std::string& path, const std::function<void(DataFileUpdate&)>& writes) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      DataFileUpdate update(path);
      writes(update);
      ::_exit(0);  // no destructor runs: the update is neither committed nor put back
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/// Writes two slots over records (one of them removed) and two after the end.
void TypicalWrites(DataFileUpdate& update) {
  update.WillWrite({2, 3});
  update.WriteSlot(2, MakeRecord({"Over two", "", "", "", "", ""}));
  update.WriteSlot(3, MakeRecord({"Over three", "", "", "", "", ""}));
  const ItemRecord more[] = {MakeRecord({"New one", "", "", "", "", ""}),
                             MakeRecord({"New two", "", "", "", "", ""})};
  update.WriteSlots(5, more);
}

TEST(Journal, AnUpdateStoppedPartWayIsPutBackByTheNextOpenAndToldOnce) {
  testing::TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 4);
  const std::string before = FileBytes("F.DAT");
  StopPartWay("F.DAT", TypicalWrites);
  ASSERT_TRUE(fs::exists("F.DAT-journal"));
  ASSERT_NE(FileBytes("F.DAT"), before);  // as the stop left it: half changed

  struct Case {
    const char* name;
    std::function<void(DataFile&)> open;
  };
  const Case cases[] = {
      {"for reading", [](DataFile& f) { f.OpenForReading("F.DAT"); }},
      {"for writing", [](DataFile& f) { f.OpenForWriting("F.DAT"); }},
      {"unlocked", [](DataFile& f) { f.Open("F.DAT"); }},
  };
  const std::string journal = FileBytes("F.DAT-journal");
  const std::string stopped = FileBytes("F.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("F.DAT", stopped);
    WriteBytes("F.DAT-journal", journal);
    DataFile file;
    c.open(file);
    EXPECT_EQ(file.TakeJournalFound(), JournalFound::kPutBack);
    EXPECT_EQ(file.TakeJournalFound(), JournalFound::kNone);  // told once
    EXPECT_EQ(file.CountSlots(), 4);
    file.Close();
    EXPECT_EQ(FileBytes("F.DAT"), before);
    EXPECT_FALSE(fs::exists("F.DAT-journal"));
    file.OpenForReading("F.DAT");
    EXPECT_EQ(file.TakeJournalFound(), JournalFound::kNone);
  }
}

TEST(Journal, AJournalTornWhileItWasWrittenLeavesTheFileAsItWas) {
  testing::TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 4);
  const std::string before = FileBytes("F.DAT");
  StopPartWay("F.DAT", TypicalWrites);
  const std::string journal = FileBytes("F.DAT-journal");
  // A crash while the journal was written leaves any start of it; the slots that its torn
  // part names were not written yet, as none is written before its part is on the disk.
  for (std::size_t cut = 0; cut < journal.size(); ++cut) {
    SCOPED_TRACE("the journal cut after " + std::to_string(cut) + " bytes");
    WriteBytes("F.DAT", before);
    WriteBytes("F.DAT-journal", journal.substr(0, cut));
    DataFile file;
    file.OpenForReading("F.DAT");
    EXPECT_NE(file.TakeJournalFound(), JournalFound::kNone);
    file.Close();
    ASSERT_EQ(FileBytes("F.DAT"), before);
    ASSERT_FALSE(fs::exists("F.DAT-journal"));
  }
  // A byte changed anywhere in the header or a block: that part and those after it are
  // not taken, and what is taken is only ever the bytes before.
  for (std::size_t at = 0; at < journal.size(); at += 7) {
    SCOPED_TRACE("byte " + std::to_string(at) + " of the journal changed");
    std::string changed = journal;
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    WriteBytes("F.DAT", before);
    WriteBytes("F.DAT-journal", changed);
    DataFile file;
    file.OpenForReading("F.DAT");
    file.Close();
    ASSERT_EQ(FileBytes("F.DAT"), before);
  }
}

TEST(Journal, KeepsTheModeOfTheFileAndLiesBesideTheFileALinkLeadsTo) {
  testing::TempWorkDir dir;
  fs::create_directory("real");
  testing::WriteNumberedFile("real/F.DAT", 4);
  ASSERT_EQ(::chmod("real/F.DAT", 0640), 0);
  fs::create_symlink("real/F.DAT", "LINK.DAT");
  const std::string before = FileBytes("real/F.DAT");
  StopPartWay("LINK.DAT", TypicalWrites);
  EXPECT_FALSE(fs::exists("LINK.DAT-journal"));
  ASSERT_TRUE(fs::exists("real/F.DAT-journal"));
  struct stat journal {};
  struct stat data {};
  ASSERT_EQ(::stat("real/F.DAT-journal", &journal), 0);
  ASSERT_EQ(::stat("real/F.DAT", &data), 0);
  EXPECT_EQ(journal.st_mode & 07777, 0640u);  // the old records are no more readable than before
  EXPECT_EQ(journal.st_uid, data.st_uid);
  EXPECT_EQ(journal.st_gid, data.st_gid);
  DataFile file;
  file.OpenForReading("LINK.DAT");
  EXPECT_EQ(file.TakeJournalFound(), JournalFound::kPutBack);
  file.Close();
  EXPECT_EQ(FileBytes("real/F.DAT"), before);
  EXPECT_FALSE(fs::exists("real/F.DAT-journal"));
}

TEST(Journal, IsLeftAloneWhileAnotherProgramHoldsTheFile) {
  testing::TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 4);
  const std::string before = FileBytes("F.DAT");
  StopPartWay("F.DAT", TypicalWrites);
  const std::string stopped = FileBytes("F.DAT");
  {
    // As an update that is still running holds it.
    const int holder = ::open("F.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    DataFile file;
    try {
      file.OpenForReading("F.DAT");
      ADD_FAILURE() << "opened a file that another program holds";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), error::kFileInUse);
    }
    EXPECT_EQ(FileBytes("F.DAT"), stopped);
    EXPECT_TRUE(fs::exists("F.DAT-journal"));
    ::close(holder);
  }
  DataFile file;
  file.OpenForReading("F.DAT");
  file.Close();
  EXPECT_EQ(FileBytes("F.DAT"), before);
}

TEST(Journal, ACommittedUpdateLeavesNoJournalAndARollbackNoChange) {
  testing::TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 4);
  const std::string before = FileBytes("F.DAT");
  {
    DataFileUpdate update("F.DAT");
    TypicalWrites(update);
    EXPECT_TRUE(fs::exists("F.DAT-journal"));
    update.Rollback();
  }
  EXPECT_EQ(FileBytes("F.DAT"), before);
  EXPECT_FALSE(fs::exists("F.DAT-journal"));
  {
    DataFileUpdate update("F.DAT");
    TypicalWrites(update);
    update.Commit();
  }
  EXPECT_FALSE(fs::exists("F.DAT-journal"));
  EXPECT_EQ(FileBytes("F.DAT").size(), 6 * kSlotSize);
  EXPECT_EQ(FileBytes("F.DAT").substr(kSlotSize, 8), "Over two");
}

TEST(Journal, REELBOXSaysOnceThatAnImportWasUndone) {
  testing::ProgramHarness p;
  testing::WriteNumberedFile("VIDEO1.DAT", 4);
  const std::string before = FileBytes("VIDEO1.DAT");
  StopPartWay("VIDEO1.DAT", TypicalWrites);
  testing::BoxMessage seen;
  p.AnswerMessage(seen);
  CheckDataFile(p.console(), p.state, p.file, "VIDEO1.DAT", "VIDEO1.DAT");
  EXPECT_EQ(seen.text, "An unfinished import was undone:");
  EXPECT_EQ(FileBytes("VIDEO1.DAT"), before);
  // The next open finds nothing to put back, and says nothing (a box would wait for a key).
  CheckDataFile(p.console(), p.state, p.file, "VIDEO1.DAT", "VIDEO1.DAT");
  p.Finish();
}

TEST(Journal, AFileNamedOnTheCommandLineSaysItOnTheFirstScreen) {
  testing::ProgramHarness p;
  testing::WriteNumberedFile("F.DAT", 4);
  const std::string before = FileBytes("F.DAT");
  StopPartWay("F.DAT", TypicalWrites);
  testing::BoxMessage seen;
  p.AnswerMessage(seen);
  const FileInUse previous = NameDataFile(p.state, "F.DAT");
  CheckNamedDataFile(p.console(), p.state, p.file, previous);
  EXPECT_EQ(seen.text, "An unfinished import was undone:");
  EXPECT_EQ(FileBytes("F.DAT"), before);
  EXPECT_EQ(p.state.CurrentFile, "F.DAT");  // and the file is in use
  p.Finish();
}

}  // namespace
}  // namespace reelbox
