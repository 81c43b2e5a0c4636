#pragma once

// The file dialog of the tests: the window over the LOAD screen in a temporary directory of
// a few files and directories, and the same over a tree with two more file systems mounted
// in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/headless.hpp"
#include "store/getfile.hpp"
#include "support/file_systems.hpp"
#include "support/program_harness.hpp"
#include "widgets/forms/desktop.hpp"

namespace reelbox::testing {

inline void Touch(const std::filesystem::path& path) { std::ofstream(path).put('x'); }

/// The caption that Label1 shows for `directory`: the whole path when it has at most 30
/// characters (as every directory of the tests' trees has where the temporary directory is
/// /tmp/reelbox-XXXXXX), else "/.../" and its last component.
inline std::string CaptionShown(const std::string& directory) {
  if (directory.size() <= 30) return directory;
  return "/.../" + directory.substr(directory.rfind('/') + 1);
}

// Where the window's parts stand on the screen (the window at left 7, top 3).
inline constexpr int kFileRow = 11;  // the file list's first entry; columns 12 to 25
inline constexpr int kDirRow = 13;   // the directory list's first entry; columns 29 to 53
inline constexpr int kOkRow = 7;     // OK, columns 63 to 70; Cancel on rows 9 to 11
inline constexpr int kCancelRow = 10;
inline constexpr int kButtonColumn = 66;
inline constexpr int kDriveRow = 13;  // the drive list, columns 58 to 70; dropped down below it

/// The dialog over the LOAD screen in a temporary directory holding MOVIES.DAT, NOTES.TXT,
/// VIDEO1.DAT, films/ (A.DAT, B.DAT, old/) and docs/.
struct Dialog {
  explicit Dialog(const std::string& mount_table = "") : desktop(p.console()) {
    std::filesystem::create_directories("films/old");
    std::filesystem::create_directories("docs");
    for (const char* name : {"VIDEO1.DAT", "MOVIES.DAT", "NOTES.TXT", "films/A.DAT", "films/B.DAT"})
      Touch(name);
    desktop.SetMountTable(mount_table);
    desktop.SetFileSystemOf(systems.Seam());
    desktop.TakeBackdrop();
    p.EnterActivity("LOAD  ");
  }
  Getfile& Load() {
    g = std::make_unique<Getfile>(p.state, desktop);
    return *g;
  }
  std::string Here() const { return p.dir.path().string(); }
  /// The screen row of a directory in the directory list (as it stands before the window
  /// opens, on the current directory).
  int DirRow(const std::string& path) const {
    for (int i = 0; i < g->Dir1.ListCount(); ++i) {
      if (g->Dir1.List(i) == path) return kDirRow + i;
    }
    ADD_FAILURE() << "no entry " << path;
    return 0;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (int i = 0; i < g->File1.ListCount(); ++i) names.push_back(g->File1.List(i));
    return names;
  }

  ProgramHarness p;
  FileSystems systems;  // every directory on the root's, unless a test mounts others
  forms::Desktop desktop;
  std::unique_ptr<Getfile> g;
};

/// The dialog over a tree with two more file systems mounted in it: d1 (deep/er/A.DAT below
/// it) and d2 (D2.DAT), each a drive of its own.
struct MountedDialog : Dialog {
  MountedDialog() {
    std::filesystem::create_directories("d1/deep/er");
    std::filesystem::create_directories("d2");
    Touch("d1/deep/er/A.DAT");
    Touch("d2/D2.DAT");
    desktop.SetMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + Here() +
                          "/d1 vfat rw 0 0\n/dev/sdc1 " + Here() + "/d2 vfat rw 0 0\n");
    systems.Mount("d1", 2);
    systems.Mount("d2", 3);
    desktop.SetFileSystemOf(systems.Seam());
  }
  /// Drops the drive list down and clicks the drive on row `i` of it ("/", d1, d2).
  static void ChooseDrive(HeadlessTerminal& t, int i) {
    t.Click(kDriveRow, 60).Settle().Click(kDriveRow + 1 + i, 60).Settle();
  }
};

}  // namespace reelbox::testing
