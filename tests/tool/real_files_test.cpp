// reelbox-data on files as users have them: imports that change the file the user named
// (through links, with hard links, owner, group and mode kept), that refuse a file the user
// may not write (a read-only file, a read-only file system, as root and as an ordinary
// user), that leave the file exactly as it was when they fail part way (an injected fault,
// a full disk, a file size limit); standard input as the data file; output that is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/data_tool.hpp"
#include "tool/held_signals.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::RunInProcess;
using testing::RunTool;
using testing::TempWorkDir;
using testing::ToolInvocation;
using testing::ToolOutcome;
using testing::WriteText;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

/// A CSV file of `count` rows, "Added 1", "Added 2", ...
std::string RowsCsv(int count) {
  std::string csv = "Title,Value\n";
  for (int i = 1; i <= count; ++i)
    csv += "Added " + std::to_string(i) + "," + std::to_string(i) + "\n";
  return csv;
}

/// What of a file an import must keep, or put back: its bytes and what `stat` tells.
struct FileState {
  std::string bytes;
  struct stat info {};
};

FileState StateOf(const fs::path& path) {
  FileState state;
  state.bytes = FileBytes(path);
  ::stat(path.c_str(), &state.info);
  return state;
}

/// What differs between two states of a file, in words; empty when nothing does (the time
/// of the last change of status, which no program can put back, aside).
std::string Differences(const FileState& before, const FileState& after) {
  std::string told;
  if (after.bytes != before.bytes) {
    told += "bytes (" + std::to_string(before.bytes.size()) + " before, " +
            std::to_string(after.bytes.size()) + " after); ";
  }
  if (after.info.st_ino != before.info.st_ino) told += "inode; ";
  if (after.info.st_uid != before.info.st_uid || after.info.st_gid != before.info.st_gid)
    told += "owner; ";
  if (after.info.st_mode != before.info.st_mode) told += "mode; ";
  if (after.info.st_nlink != before.info.st_nlink) told += "links; ";
  if (after.info.st_mtim.tv_sec != before.info.st_mtim.tv_sec ||
      after.info.st_mtim.tv_nsec != before.info.st_mtim.tv_nsec)
    told += "time of change; ";
  return told;
}

/// The names in a directory, sorted.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

TEST(ImportInPlace, ARootUserIsRefusedAReadOnlyFileSystem) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  WriteText("new.csv", "Title\nHeat\n");
  std::string skipped;
  const std::optional<std::string> result = testing::InMountNamespace(
      [&] {
        if (const std::string failed = testing::MountReadOnly(dir.path()); !failed.empty())
          return failed;
        fs::current_path(dir.path());  // onto the read-only view of the directory
        const FileState before = StateOf("F.DAT");
        std::string told;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"import", "new.csv", "F.DAT"},
                                                   {"import", "new.csv", "NEW.DAT"},
                                                   {"check", "F.DAT"},
                                                   {"export", "F.DAT"},
                                                   {"report", "--date", "12-23-2026", "F.DAT"}}) {
          const ToolOutcome r = RunInProcess(args);
          told += args[0] + " " + args.back() + ": " + std::to_string(r.status) + " " + r.err;
        }
        return told + "changed: " + Differences(before, StateOf("F.DAT")) +
               (fs::exists("NEW.DAT") ? "; NEW.DAT made" : "");
      },
      skipped);
  if (!result) GTEST_SKIP() << skipped;
  EXPECT_EQ(*result,
            "import F.DAT: 1 reelbox-data: Permission denied: F.DAT (on a read-only file system)\n"
            "import NEW.DAT: 1 reelbox-data: Permission denied: NEW.DAT (on a read-only file "
            "system)\n"
            "check F.DAT: 0 export F.DAT: 0 report F.DAT: 0 changed: ");
}

TEST(ImportInPlace, AnOrdinaryUserMayWriteOnlyWhatTheUserMayWrite) {
  if (const std::string why = testing::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    std::function<void()> make;  // in a directory of root's ("."), where "own" is nobody's
    std::vector<std::string> args;
    int status;
    std::string told;     // on standard error (or, with status 0, standard output)
    std::string changed;  // the file the import changes; empty: none may change
  };
  const auto nobodys = [](const char* path, mode_t mode) {
    ASSERT_EQ(::chown(path, kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(path, mode), 0);
  };
  const Case cases[] = {
      {"a 0444 file of nobody's, in nobody's directory",
       [&] {
         testing::WriteNumberedFile("own/F.DAT", 2);
         nobodys("own/F.DAT", 0444);
       },
       {"import", "new.csv", "own/F.DAT"},
       1,
       "reelbox-data: Permission denied: own/F.DAT (may not be written)\n",
       ""},
      {"a link of nobody's to that file",
       [&] {
         testing::WriteNumberedFile("own/F.DAT", 2);
         nobodys("own/F.DAT", 0444);
         fs::create_symlink("F.DAT", "own/LINK.DAT");
       },
       {"import", "new.csv", "own/LINK.DAT"},
       1,
       "reelbox-data: Permission denied: own/LINK.DAT (may not be written)\n",
       ""},
      {"a file of nobody's in a directory of root's",
       [&] {
         testing::WriteNumberedFile("F.DAT", 2);
         nobodys("F.DAT", 0644);
       },
       {"import", "new.csv", "F.DAT"},
       1,
       // Nothing is written without a journal that can put it back.
       "reelbox-data: Permission denied: F.DAT (its directory may not be written, and an "
       "import keeps its journal there: F.DAT-journal)\n"
       "reelbox-data import: F.DAT is as it was; nothing was added\n",
       ""},
      {"a file of root's",
       [] { testing::WriteNumberedFile("F.DAT", 2); },
       {"import", "new.csv", "F.DAT"},
       1,
       "reelbox-data: Permission denied: F.DAT (may not be written)\n",
       ""},
      {"a missing file in a directory of root's",
       [] {},
       {"import", "new.csv", "NEW.DAT"},
       1,
       "reelbox-data: Permission denied: NEW.DAT (cannot be made in its directory)\n",
       ""},
      {"a missing file in nobody's directory",
       [] {},
       {"import", "new.csv", "own/NEW.DAT"},
       0,
       "added 1 record to own/NEW.DAT (0 into removed slots, 1 after the last slot)\n",
       "own/NEW.DAT"},
      {"a file only root may read, checked",
       [] {
         testing::WriteNumberedFile("F.DAT", 2);
         ASSERT_EQ(::chmod("F.DAT", 0600), 0);
       },
       {"check", "F.DAT"},
       3,
       "reelbox-data: Permission denied: F.DAT\n",
       ""},
      {"a 0444 file, exported",
       [&] {
         testing::WriteNumberedFile("own/F.DAT", 1);
         nobodys("own/F.DAT", 0444);
       },
       {"export", "--fields", "Title", "own/F.DAT"},
       0,
       "Title\r\nTitle 1\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    ASSERT_EQ(::chmod(".", 0755), 0);
    fs::create_directory("own");
    nobodys("own", 0755);
    WriteText("new.csv", "Title\nHeat\n");
    ASSERT_EQ(::chmod("new.csv", 0644), 0);
    c.make();
    const std::vector<std::string> names = Names(".");
    const std::vector<std::string> own_names = Names("own");
    std::vector<std::pair<std::string, FileState>> before;
    for (const std::string& dir_name : {std::string("."), std::string("own")}) {
      for (const auto& entry : fs::directory_iterator(dir_name)) {
        if (fs::is_regular_file(entry.path()))
          before.emplace_back(entry.path().string(), StateOf(entry.path()));
      }
    }
    ToolInvocation run;
    run.args = c.args;
    run.directory = dir.path();
    run.as_nobody = true;
    const ToolOutcome r = RunTool(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.told);
    for (const auto& [path, state] : before) {
      if (fs::path(path).lexically_normal() == fs::path(c.changed).lexically_normal()) continue;
      EXPECT_EQ(Differences(state, StateOf(path)), "") << path;
    }
    if (!c.changed.empty()) {
      EXPECT_EQ(FileBytes(c.changed).substr(FileBytes(c.changed).size() - kSlotSize),
                RecordBytes(MakeRecord({"Heat", "", "", "", "", ""})));
    }
    std::vector<std::string> expected = own_names;
    if (c.changed == "own/NEW.DAT") expected = {"NEW.DAT"};
    EXPECT_EQ(Names("own"), expected);
    EXPECT_EQ(Names("."), names);
  }
}

TEST(ReadingAStream, DashIsStandardInput) {
  TempWorkDir dir;
  testing::WriteDataFile(
      "F.DAT", {MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "5"}),
                testing::RemovedRecord(), MakeRecord({"Alien", "", "1979", "VHS", "R", "$5"})});
  const std::string bytes = FileBytes("F.DAT");
  const auto named = [](std::vector<std::string> args) { return RunInProcess(args); };
  struct Case {
    const char* name;
    ToolInvocation run;
    int status;
    std::string out;
    std::string err;
  };
  const std::string check = named({"check", "F.DAT"}).out;
  const std::string check_of_stdin = "standard input" + check.substr(5);
  const std::string report = named({"report", "--date", "12-23-2026", "F.DAT"}).out;
  std::string report_of_stdin = report;
  report_of_stdin.replace(report.find("F.DAT"), 5, "standard input");
  const Case cases[] = {
      {"check - through a pipe", {.args = {"check", "-"}, .input = bytes}, 1, check_of_stdin, ""},
      {"check - of a file",
       {.args = {"check", "-"}, .input_file = dir.path() / "F.DAT"},
       1,
       check_of_stdin,
       ""},
      {"export - through a pipe",
       {.args = {"export", "-"}, .input = bytes},
       0,
       named({"export", "F.DAT"}).out,
       ""},
      {"export -- -, the dash after the options",
       {.args = {"export", "--format", "json", "--", "-"}, .input = bytes},
       0,
       named({"export", "--format", "json", "F.DAT"}).out,
       ""},
      {"report - through a pipe",
       {.args = {"report", "--date", "12-23-2026", "-"}, .input = bytes},
       0,
       report_of_stdin,
       ""},
      {"an empty pipe is an empty file",
       {.args = {"check", "-"}, .input = ""},
       0,
       "standard input: 0 bytes, 0 slots\n  records in use: 0\n  removed slots:  0\nno "
       "findings\n",
       ""},
      {"a pipe by its name is refused, not read as empty",
       {.args = {"check", "/dev/stdin"}, .input = bytes},
       3,
       "",
       "reelbox-data: Bad file name: /dev/stdin (not a regular file)\n"},
      {"import - F.DAT reads the CSV from standard input",
       {.args = {"import", "--dry-run", "-", "F.DAT"}, .input = "Title\nHeat\n"},
       0,
       "would add 1 record to F.DAT (1 into removed slots, 0 after the last slot)\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolInvocation run = c.run;
    run.directory = dir.path();
    const ToolOutcome r = RunTool(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // Import writes only to a regular file, never to standard input.
  const ToolOutcome r = RunInProcess({"import", "new.csv", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "reelbox-data import: the data FILE is written, so it is no - (standard input)\n"
            "try 'reelbox-data import --help'\n");
  EXPECT_EQ(FileBytes("F.DAT"), bytes);
}

TEST(OutputThatFails, EveryCommandFailsWhenItsOutputIsLost) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 3);
  WriteText("new.csv", "Title\nHeat\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"export", "F.DAT"}, 1},
      {{"export", "--format", "json", "F.DAT"}, 1},
      {{"check", "F.DAT"}, 3},  // nothing odd, but nobody was told
      {{"report", "F.DAT"}, 1},
      {{"report", "--summary", "F.DAT"}, 1},
      {{"report", "--format", "html", "--summary", "F.DAT"}, 1},
      {{"import", "new.csv", "F.DAT"}, 1},  // the record went in; its news did not
      {{"export", "--help"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ToolInvocation run;
    run.args = c.args;
    run.directory = dir.path();
    run.output_file = "/dev/full";
    const ToolOutcome r = RunTool(run);
    EXPECT_EQ(r.status, c.status);
    // An import that went in says so, in place of its report.
    EXPECT_EQ(r.err, c.args[0] == "import"
                         ? "reelbox-data import: added 1 record to F.DAT; this report could not "
                           "be written\n"
                         : "reelbox-data " + c.args[0] + ": the output could not be written\n");
  }
}

/// A stream buffer that takes `room` bytes and then fails, as a disk that fills up.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::size_t offered() const { return offered_; }

 protected:
  int overflow(int c) override {
    ++offered_;
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (offered_ > room_) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    offered_ += static_cast<std::size_t>(n);
    return offered_ > room_ ? 0 : n;
  }

 private:
  std::size_t room_;
  std::size_t offered_ = 0;
};

TEST(OutputThatFails, AnExportStopsWhereItsOutputFails) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 5000);
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    FullAfter full(1000);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(DataToolMain({"export", "--format", format, "F.DAT"}, out, err), 1);
    EXPECT_EQ(err.str(), "reelbox-data export: the output could not be written\n");
    EXPECT_LT(full.offered(), 2000u) << "it went on writing into an output that had failed";
  }
}

TEST(OutputThatFails, AWebPageStopsWhereItsOutputFails) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 5000);
  FullAfter full(20000);
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(DataToolMain({"report", "--format", "html", "F.DAT"}, out, err), 1);
  EXPECT_EQ(err.str(), "reelbox-data report: the output could not be written\n");
  EXPECT_LT(full.offered(), 30000u) << "it went on writing into an output that had failed";
}

TEST(OutputThatFails, OutputOfNoCommandIsToldWithoutACommandsName) {
  // What the program writes before any command (its usage, its version): the message names
  // no command.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"--version"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    FullAfter full(0);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(DataToolMain(args, out, err), 1);
    EXPECT_EQ(err.str(), "reelbox-data: the output could not be written\n");
  }
}

TEST(TerminationHeld, TheSignalsThatEndTheProgramWaitUntilItGoes) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    {
      const tool::TerminationHeld held;
      ::kill(::getpid(), SIGTERM);
      ::kill(::getpid(), SIGINT);
      [[maybe_unused]] const ssize_t n = ::write(report[1], "alive", 5);
    }
    ::_exit(0);  // not reached: the signal held ends it here
  }
  ::close(report[1]);
  char said[8] = {};
  const ssize_t n = ::read(report[0], said, sizeof said);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(std::string(said, n > 0 ? static_cast<std::size_t>(n) : 0), "alive");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << WTERMSIG(status);
}

}  // namespace
}  // namespace reelbox
