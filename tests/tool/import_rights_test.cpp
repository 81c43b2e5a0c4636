// reelbox-data import refuses a file the user may not write: a read-only file, a read-only
// file system, as root and as an ordinary user, and leaves it as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/real_files.hpp"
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
using testing::RunInProcess;
using testing::RunTool;
using testing::StateOf;
using testing::TempWorkDir;
using testing::ToolInvocation;
using testing::ToolOutcome;
using testing::WriteText;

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

}  // namespace
}  // namespace reelbox
