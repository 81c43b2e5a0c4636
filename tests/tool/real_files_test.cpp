// reelbox-data on files as users have them: imports that change the file the user named
// (through links, with hard links, owner, group and mode kept), and that leave the file
// exactly as it was when they fail part way (an injected fault, a full disk, a file size
// limit).
#include "tool/real_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/data_file_update.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::Differences;
using testing::FileBytes;
using testing::FileState;
using testing::kNobody;
using testing::kNogroup;
using testing::MakeRecord;
using testing::Names;
using testing::RecordBytes;
using testing::RowsCsv;
using testing::RunInProcess;
using testing::RunTool;
using testing::StateOf;
using testing::TempWorkDir;
using testing::ToolInvocation;
using testing::ToolOutcome;
using testing::WriteText;

TEST(ImportInPlace, WritesTheFileThatThePathNames) {
  struct Case {
    const char* name;
    std::function<void()> make;      // beside F.DAT, two records
    std::string given;               // the path the import is given
    std::string changed;             // the regular file that must gain the record
    std::vector<std::string> names;  // in the directory afterwards
  };
  const Case cases[] = {
      {"the file itself", [] {}, "F.DAT", "F.DAT", {"F.DAT", "new.csv"}},
      {"a symbolic link",
       [] { fs::create_symlink("F.DAT", "LINK.DAT"); },
       "LINK.DAT",
       "F.DAT",
       {"F.DAT", "LINK.DAT", "new.csv"}},
      {"a relative link in another directory",
       [] {
         fs::create_directory("sub");
         fs::create_symlink("../F.DAT", "sub/LINK.DAT");
       },
       "sub/LINK.DAT",
       "F.DAT",
       {"F.DAT", "new.csv", "sub"}},
      {"a chain of two links",
       [] {
         fs::create_symlink("F.DAT", "ONE.DAT");
         fs::create_symlink((fs::current_path() / "ONE.DAT").string(), "TWO.DAT");
       },
       "TWO.DAT",
       "F.DAT",
       {"F.DAT", "ONE.DAT", "TWO.DAT", "new.csv"}},
      {"a hard link",
       [] { fs::create_hard_link("F.DAT", "HARD.DAT"); },
       "HARD.DAT",
       "F.DAT",
       {"F.DAT", "HARD.DAT", "new.csv"}},
      {"a link to a file not made yet",
       [] { fs::create_symlink("NEW.DAT", "LINK.DAT"); },
       "LINK.DAT",
       "NEW.DAT",
       {"F.DAT", "LINK.DAT", "NEW.DAT", "new.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    testing::WriteNumberedFile("F.DAT", 2);
    c.make();
    WriteText("new.csv", "Title\nHeat\n");
    const bool made = !fs::exists(c.changed);
    const ino_t inode = made ? 0
                        : fs::status(c.changed).type() == fs::file_type::regular
                            ? StateOf(c.changed).info.st_ino
                            : 0;
    const ToolOutcome r = RunInProcess({"import", "new.csv", c.given});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names("."), c.names);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(c.changed)));
    const std::string added = RecordBytes(MakeRecord({"Heat", "", "", "", "", ""}));
    const std::string bytes = FileBytes(c.changed);
    EXPECT_EQ(bytes.substr(bytes.size() - kSlotSize), added);
    if (!made) {
      EXPECT_EQ(StateOf(c.changed).info.st_ino, inode) << "the file was replaced";
    }
    // Every name of the file sees the change; a link stays a link.
    EXPECT_EQ(FileBytes(c.given), bytes);
    if (c.given != c.changed && std::string(c.name) != "a hard link") {
      EXPECT_TRUE(fs::is_symlink(c.given));
    }
  }
}

TEST(ImportInPlace, KeepsOwnerGroupAndMode) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  fs::create_hard_link("F.DAT", "HARD.DAT");
  ASSERT_EQ(::chmod("F.DAT", 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("F.DAT", kNobody, kNogroup), 0);
  }
  FileState before = StateOf("F.DAT");
  WriteText("new.csv", "Title\nHeat\n");
  const ToolOutcome r = RunInProcess({"import", "new.csv", "F.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  const FileState after = StateOf("F.DAT");
  EXPECT_EQ(after.bytes.size(), 3 * kSlotSize);
  before.bytes = after.bytes;  // the one change asked for
  before.info.st_mtim = after.info.st_mtim;
  EXPECT_EQ(Differences(before, after), "");
  EXPECT_EQ(FileBytes("HARD.DAT"), after.bytes);
  if (!root) GTEST_SKIP() << "the owner is kept too; only root can give the file to nobody";
  EXPECT_EQ(after.info.st_uid, kNobody);
}

TEST(ImportInPlace, AnInjectedFailurePartWayLeavesTheFileExactlyAsItWas) {
  struct File {
    const char* name;
    std::function<void()> make;       // F.DAT (or nothing, for a missing file)
    std::vector<std::int64_t> slots;  // what the update writes, in order
  };
  const ItemRecord added = MakeRecord({"Added", "", "", "", "", "1"});
  const File files[] = {
      {"three records, two added after them",
       [] { testing::WriteNumberedFile("F.DAT", 3); },
       {4, 5}},
      {"a removed slot filled, then one added",
       [] {
         testing::WriteDataFile("F.DAT",
                                {MakeRecord({"One", "", "", "", "", ""}), testing::RemovedRecord(),
                                 MakeRecord({"Three", "", "", "", "", ""})});
       },
       {2, 4}},
      {"370 bytes: the ten after the slot written over",
       [] {
         WriteText("F.DAT", RecordBytes(MakeRecord({"One", "", "", "", "", ""})) + "0123456789");
       },
       {2, 3}},
      {"540 bytes: a last slot of 180 bytes, then one after it",
       [] { WriteText("F.DAT", RecordBytes(testing::RemovedRecord()) + std::string(180, 'x')); },
       {1, 3}},
      {"a missing file", [] {}, {1, 2}},
      {"a link to a missing file", [] { fs::create_symlink("GONE.DAT", "F.DAT"); }, {1, 2}},
  };
  struct Fault {
    const char* name;
    DataFile::Faults faults;
  };
  const Fault faults[] = {
      {"the first write fails half way", {.write = error::kDiskFull, .writes_before = 0}},
      {"the second write fails half way", {.write = error::kDeviceIoError, .writes_before = 1}},
      {"saving it fails", {.flush = error::kDeviceIoError}},
  };
  for (const File& file : files) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(file.name) + ": " + fault.name);
      TempWorkDir dir;
      file.make();
      const std::vector<std::string> names = Names(".");
      const bool existed = fs::exists("F.DAT");
      FileState before;
      if (existed) {
        // An old time of change, so that one put back is told from one left as now.
        before = StateOf("F.DAT");
        const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, "F.DAT", old_times, 0);
        before = StateOf("F.DAT");
      }
      {
        DataFileUpdate update("F.DAT");
        update.InjectFaults(fault.faults);
        EXPECT_THROW(
            {
              for (const std::int64_t k : file.slots) update.WriteSlot(k, added);
              update.Commit();
            },
            PlatformError);
        update.Rollback();
      }
      EXPECT_EQ(Names("."), names);
      EXPECT_EQ(fs::exists("F.DAT"), existed);
      if (existed) {
        EXPECT_EQ(Differences(before, StateOf("F.DAT")), "");
      }
    }
  }
}

TEST(ImportInPlace, WithoutCommitNothingStays) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 3);
  const std::string before = FileBytes("F.DAT");
  {
    DataFileUpdate update("F.DAT");
    update.WriteSlot(2, testing::RemovedRecord());
    update.WriteSlot(4, testing::RemovedRecord());
  }  // an exception passing by, say
  EXPECT_EQ(FileBytes("F.DAT"), before);
  {
    DataFileUpdate update("NEW.DAT");
    update.WriteSlot(1, testing::RemovedRecord());
  }
  EXPECT_FALSE(fs::exists("NEW.DAT"));
}

TEST(ImportInPlace, AFileSizeLimitPartWayLeavesTheFileAsItWas) {
  // `ulimit -f` as a disk that fills up: the third record added no longer fits.
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 4);
  const FileState before = StateOf("F.DAT");
  WriteText("new.csv", RowsCsv(5));
  ToolInvocation run;
  run.args = {"import", "new.csv", "F.DAT"};
  run.directory = dir.path();
  run.file_size_limit = 6 * kSlotSize;
  const ToolOutcome r = RunTool(run);
  EXPECT_EQ(r.status, 1) << "not ended by SIGXFSZ part way: " << r.err;
  EXPECT_NE(r.err.find("reelbox-data: File size limit exceeded: writing F.DAT"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("reelbox-data import: F.DAT is as it was; nothing was added"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Differences(before, StateOf("F.DAT")), "");
  EXPECT_EQ(Names("."), (std::vector<std::string>{"F.DAT", "new.csv"}));
}

TEST(ImportInPlace, AFullDiskPartWayLeavesTheFileAsItWas) {
  std::string skipped;
  TempWorkDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  WriteText("new.csv", RowsCsv(400));  // 144000 bytes: more than the disk holds
  const std::optional<std::string> result = testing::InMountNamespace(
      [&] {
        if (const std::string failed = testing::MountSmallDisk(disk, 64 * 1024); !failed.empty())
          return failed;
        testing::WriteNumberedFile(disk / "F.DAT", 20);
        {
          DataFile file;
          file.Open((disk / "F.DAT").string());
          file.WriteSlot(5, testing::RemovedRecord());
        }
        const FileState before = StateOf(disk / "F.DAT");
        const ToolOutcome r = RunInProcess({"import", "new.csv", (disk / "F.DAT").string()});
        return "status " + std::to_string(r.status) +
               "; changed: " + Differences(before, StateOf(disk / "F.DAT")) + "; " + r.out + r.err;
      },
      skipped);
  if (!result) GTEST_SKIP() << skipped;
  const std::string path = (disk / "F.DAT").string();
  EXPECT_EQ(*result, "status 1; changed: ; reelbox-data: Disk full: writing " + path +
                         "\nreelbox-data import: " + path + " is as it was; nothing was added\n");
}

}  // namespace
}  // namespace reelbox
