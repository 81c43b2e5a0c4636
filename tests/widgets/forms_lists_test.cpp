// The forms layer's file, directory and drive lists, set by the program and driven by keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/file_systems.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;

void Touch(const fs::path& path) { std::ofstream(path).put('x'); }

const FormTemplate kListsWindow{
    "Lists",
    20,
    64,
    {
        {"Files", ControlKind::kFileList, 1, 1, 14, 16, 0, "*.*"},
        {"Dirs", ControlKind::kDirList, 1, 18, 12, 27, 1, ""},
        {"Drive", ControlKind::kDriveList, 1, 47, 1, 13, 2, ""},
    },
    "",
    "",
};

/// A window of lists over a fresh temporary directory, not shown.
struct Lists {
  explicit Lists(const std::string& mount_table = "") : desktop(p.console()) {
    desktop.SetMountTable(mount_table);
  }
  ProgramHarness p;
  Desktop desktop;
  std::unique_ptr<Form> form;
  Form& Load() {
    form = std::make_unique<Form>(desktop, kListsWindow);
    return *form;
  }
  std::string Here() const { return p.dir.path().string(); }
};

TEST(FileList, SettingTheSelectedName) {
  struct Case {
    const char* text;
    const char* directory;  // relative to the temporary directory; "/" for the root
    const char* pattern;
    std::vector<std::string> names;  // the list shown; empty: not checked
    const char* selected;
    int double_clicks;
    int error;  // 0 when none
  };
  const Case cases[] = {
      {"SUB", "SUB", "*.*", {"C.DAT", "NOTES"}, "", 0, 0},   // a directory moves the list
      {"SUB/", "SUB", "*.*", {"C.DAT", "NOTES"}, "", 0, 0},  // a trailing separator is ignored
      {"SUB/DEEP/..", "SUB", "*.*", {}, "", 0, 0},
      {"*.DAT", "", "*.DAT", {"A.DAT", "B.DAT"}, "", 0, 0},  // a pattern narrows the list
      {"SUB/*.DAT", "SUB", "*.DAT", {"C.DAT"}, "", 0, 0},
      {"B.DAT", "", "B.DAT", {"B.DAT"}, "B.DAT", 1, 0},  // an existing file is chosen
      {"b.dat", "", "b.dat", {"B.DAT"}, "B.DAT", 1, 0},
      {"B.DAT/", "", "B.DAT", {"B.DAT"}, "B.DAT", 1, 0},
      {"SUB/C.DAT", "SUB", "C.DAT", {"C.DAT"}, "C.DAT", 1, 0},
      {"MISSING.DAT", "", "MISSING.DAT", {}, "", 0, 0},               // no file, no choice
      {"NOWHERE/X.DAT", "", "*.*", {}, "", 0, error::kPathNotFound},  // the list stays
      {"A.DAT/X", "", "*.*", {}, "", 0, error::kPathNotFound},
      {"/", "/", "*.*", {}, "", 0, 0},  // the root keeps its separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Lists l;
    fs::create_directories("SUB/DEEP");
    for (const char* name : {"A.DAT", "B.DAT", "README", "SUB/C.DAT", "SUB/NOTES"}) Touch(name);
    FileListBox& files = l.Load().Get<FileListBox>("Files");
    int double_clicks = 0;
    files.on_double_click = [&] {
      ++double_clicks;
      EXPECT_EQ(files.FileName(), c.selected);  // selected before the event
    };
    EXPECT_EQ(testing::ErrorOf([&] { files.SetFileName(c.text); }), c.error);
    const std::string directory = c.directory;
    EXPECT_EQ(files.Path(), directory == "/"    ? "/"
                            : directory.empty() ? l.Here()
                                                : l.Here() + "/" + directory);
    EXPECT_EQ(files.Pattern(), c.pattern);
    if (!c.names.empty()) {
      std::vector<std::string> shown;
      for (int i = 0; i < files.ListCount(); ++i) shown.push_back(files.List(i));
      EXPECT_EQ(shown, c.names);
    }
    EXPECT_EQ(files.FileName(), c.selected);
    EXPECT_EQ(double_clicks, c.double_clicks);
  }
}

TEST(FileList, ReadingPathsRelativeToItsOwnDirectory) {
  Lists l;
  fs::create_directories("ONE/TWO");
  Touch("ONE/TWO/X.DAT");
  FileListBox& files = l.Load().Get<FileListBox>("Files");
  files.SetPath("ONE");
  files.SetPath("TWO");
  EXPECT_EQ(files.Path(), l.Here() + "/ONE/TWO");
  files.SetFileName("../TWO/X.DAT");
  EXPECT_EQ(files.FileName(), "X.DAT");
  EXPECT_THROW(files.SetPath("X.DAT"), PlatformError);
  EXPECT_EQ(files.Path(), l.Here() + "/ONE/TWO");
  // The program's current directory stays where it was.
  EXPECT_EQ(fs::current_path(), l.p.dir.path());
  // A directory that can no longer be read leaves the list as it was.
  fs::remove_all("ONE");
  EXPECT_THROW(files.SetPattern("*.TXT"), PlatformError);
  EXPECT_EQ(files.Pattern(), "X.DAT");
  EXPECT_EQ(files.FileName(), "X.DAT");
}

TEST(FileList, KeysMoveThroughIt) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int index;   // the selected name afterwards
    int clicks;  // click events raised
  };
  auto k = [](char c) { return Key::Char(static_cast<std::uint8_t>(c)); };
  // 30 files F00.DAT to F29.DAT and G.DAT; the list shows 12 rows.
  const Case cases[] = {
      {"Down selects the first", {keys::kDown}, 0, 1},
      {"Down, Down", {keys::kDown, keys::kDown}, 1, 2},
      {"Up stays on the first", {keys::kDown, keys::kUp}, 0, 1},
      {"End", {keys::kEnd}, 30, 1},
      {"End, Down stays on the last", {keys::kEnd, keys::kDown}, 30, 1},
      {"Home", {keys::kEnd, keys::kHome}, 0, 2},
      {"PgDn from nothing shows the first page", {keys::kPgDn}, 11, 1},
      {"PgDn, PgDn", {keys::kPgDn, keys::kPgDn}, 23, 2},
      {"PgUp", {keys::kEnd, keys::kPgUp}, 18, 2},
      {"PgUp stops at the top", {keys::kDown, keys::kPgUp}, 0, 1},
      {"a letter goes to the next name that begins with it", {k('g')}, 30, 1},
      {"the same letter again goes round", {k('f'), k('f'), keys::kEnd, k('f')}, 0, 4},
      {"a letter no name begins with", {k('x')}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists l;
    for (int i = 0; i < 30; ++i) Touch((i < 10 ? "F0" : "F") + std::to_string(i) + ".DAT");
    Touch("G.DAT");
    FileListBox& files = l.Load().Get<FileListBox>("Files");
    int clicks = 0;
    files.on_click = [&] { ++clicks; };
    int pressed = 0;
    files.on_key_press = [&](int&) { ++pressed; };
    for (Key key : c.keys) files.KeyDown(key);
    EXPECT_EQ(files.ListIndex(), c.index);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(pressed, std::count_if(c.keys.begin(), c.keys.end(),
                                     [](Key key) { return !key.IsExtended(); }));
  }
}

TEST(FileList, TheKeyPressHandlerMayReplaceTheCharacter) {
  Lists l;
  Touch("A.DAT");
  Touch("B.DAT");
  FileListBox& files = l.Load().Get<FileListBox>("Files");
  files.on_key_press = [](int& KeyAscii) { KeyAscii = KeyAscii == 'x' ? 'b' : 0; };
  files.KeyDown(Key::Char('a'));  // dropped
  EXPECT_EQ(files.ListIndex(), -1);
  files.KeyDown(Key::Char('x'));  // taken as b
  EXPECT_EQ(files.FileName(), "B.DAT");
}

TEST(DirList, EntriesAboveAndBelow) {
  Lists l;
  fs::create_directories("films/old");
  fs::create_directories("Docs");
  fs::create_directories(".cache");
  Touch("films/A.DAT");
  DirListBox& dirs = l.Load().Get<DirListBox>("Dirs");
  EXPECT_EQ(dirs.Path(), l.Here());
  std::vector<std::string> above;
  for (std::string path = l.Here(); path != "/"; path = fs::path(path).parent_path().string()) {
    above.insert(above.begin(), path);
  }
  above.insert(above.begin(), "/");
  std::vector<std::string> entries;
  for (int i = 0; i < dirs.ListCount(); ++i) entries.push_back(dirs.List(i));
  std::vector<std::string> expected = above;
  expected.push_back(l.Here() + "/Docs");
  expected.push_back(l.Here() + "/films");
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(dirs.PathIndex(), static_cast<int>(above.size()) - 1);
  EXPECT_EQ(dirs.ListIndex(), dirs.PathIndex());
}

TEST(DirList, ChangeIsRaisedForANewDirectoryOnly) {
  Lists l;
  fs::create_directories("films/old");
  DirListBox& dirs = l.Load().Get<DirListBox>("Dirs");
  std::vector<std::string> seen;  // the directory as the change event sees it
  dirs.on_change = [&] { seen.push_back(dirs.Path()); };
  dirs.SetPath(l.Here());
  EXPECT_TRUE(seen.empty());
  dirs.SetPath("films");
  dirs.SetPath("old");
  dirs.SetPath("..");
  EXPECT_EQ(seen, (std::vector<std::string>{l.Here() + "/films", l.Here() + "/films/old",
                                            l.Here() + "/films"}));
  EXPECT_EQ(testing::ErrorOf([&] { dirs.SetPath("missing"); }), error::kPathNotFound);
  EXPECT_EQ(dirs.Path(), l.Here() + "/films");
  EXPECT_EQ(seen.size(), 3u);
}

TEST(DirList, KeysHighlightAndEnterOpens) {
  Lists l;
  fs::create_directories("alpha");
  fs::create_directories("beta");
  DirListBox& dirs = l.Load().Get<DirListBox>("Dirs");
  int clicks = 0, changes = 0;
  dirs.on_click = [&] { ++clicks; };
  dirs.on_change = [&] { ++changes; };
  EXPECT_FALSE(dirs.TakesEnter());  // on its own directory, Enter is the window's
  dirs.KeyDown(keys::kDown);
  dirs.KeyDown(keys::kDown);
  EXPECT_EQ(dirs.List(dirs.ListIndex()), l.Here() + "/beta");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(dirs.TakesEnter());
  dirs.KeyDown(keys::kEnter);
  EXPECT_EQ(dirs.Path(), l.Here() + "/beta");
  EXPECT_EQ(changes, 1);
  dirs.KeyDown(keys::kHome);
  EXPECT_EQ(dirs.List(dirs.ListIndex()), "/");
}

TEST(DriveList, DrivesAndTheDriveOfAPath) {
  Lists l("/dev/sda1 / ext4 rw 0 0\n");
  fs::create_directories("usb/DATA");
  l.desktop.SetMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + l.Here() +
                          "/usb vfat rw 0 0\n"
                          "/dev/sdc1 " +
                          l.Here() + "/gone vfat rw 0 0\n");
  // A mount point that is no directory (a file mounted over a file) offers nothing to browse.
  EXPECT_EQ(l.desktop.Drives(), (std::vector<std::string>{"/", l.Here() + "/usb"}));
  EXPECT_EQ(l.desktop.DriveOf(l.Here() + "/usb/DATA"), l.Here() + "/usb");
  EXPECT_EQ(l.desktop.DriveOf(l.Here() + "/usbstick"), "/");
  EXPECT_EQ(l.desktop.DriveOf(l.Here()), "/");

  DriveListBox& drive = l.Load().Get<DriveListBox>("Drive");
  EXPECT_EQ(drive.Drive(), "/");
  std::vector<std::string> changes;
  drive.on_change = [&] { changes.push_back(drive.Drive()); };
  drive.SetDrive(l.Here() + "/usb/DATA");
  drive.SetDrive(l.Here() + "/usb");
  drive.SetDrive("/etc");
  EXPECT_EQ(changes, (std::vector<std::string>{l.Here() + "/usb", "/"}));
  // Dropped down by a key, moved and chosen with Enter; Esc closes it without a change.
  drive.KeyDown(keys::kDown);
  EXPECT_TRUE(drive.DroppedDown());
  drive.KeyDown(keys::kDown);
  drive.KeyDown(keys::kEnter);
  EXPECT_FALSE(drive.DroppedDown());
  EXPECT_EQ(drive.Drive(), l.Here() + "/usb");
  drive.KeyDown(keys::kF4);
  drive.KeyDown(keys::kHome);
  drive.KeyDown(keys::kEsc);
  EXPECT_FALSE(drive.DroppedDown());
  EXPECT_EQ(drive.Drive(), l.Here() + "/usb");
  EXPECT_EQ(changes.size(), 3u);
}

TEST(DirList, ADriveThatCannotBeReadIsNotReady) {
  Lists l;
  fs::create_directories("usb");
  l.desktop.SetMountTable("/dev/sdb1 " + l.Here() + "/usb vfat rw 0 0\n");
  DirListBox& dirs = l.Load().Get<DirListBox>("Dirs");
  ASSERT_EQ(l.desktop.Drives().size(), 2u);
  fs::remove(l.Here() + "/usb");  // the medium went away
  for (const std::string& path : {l.Here() + "/usb", l.Here() + "/other"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(testing::ErrorOf([&] { dirs.SetPath(path); }),
              path == l.Here() + "/usb" ? error::kDiskNotReady : error::kPathNotFound);
  }
  EXPECT_EQ(dirs.Path(), l.Here());
}

TEST(DriveList, TheDriveOfAPathIsTheOneOnItsFileSystem) {
  Lists l;
  testing::FileSystems systems;
  fs::create_directories("d1/deep/er");
  fs::create_directories("d2");
  fs::create_directories("plain/sub");
  fs::create_directory_symlink("d1/deep", "to-deep");
  const std::string here = l.Here();
  l.desktop.SetMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + here + "/d1 vfat rw 0 0\n" +
                          "/dev/sdc1 " + here + "/d2 vfat rw 0 0\n");
  systems.Mount("d1", 2);
  systems.Mount("d2", 3);
  l.desktop.SetFileSystemOf(systems.Seam());
  struct Case {
    std::string path;
    std::string drive;
  };
  const Case cases[] = {
      {here + "/d1", here + "/d1"},
      {here + "/d1/deep/er", here + "/d1"},
      {here + "/d2", here + "/d2"},
      {here, "/"},
      {here + "/plain/sub", "/"},
      {here + "/to-deep", here + "/d1"},  // a symbolic link into the drive
      {here + "/d1x", "/"},
      {here + "/d1/gone", here + "/d1"},  // a path that does not exist: by its name
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(l.desktop.DriveOf(c.path), c.drive);
  }
  // The medium taken out of d2 after the drives were read: its mount point, left behind, is a
  // directory of the root's file system.
  systems.Unmount("d2");
  EXPECT_EQ(l.desktop.DriveOf(here + "/d2"), "/");
  EXPECT_EQ(l.desktop.Drives(), (std::vector<std::string>{"/", here + "/d1", here + "/d2"}));
}

TEST(DriveList, DrivesShownSoThatTheyCanBeToldApart) {
  Lists l;
  const std::string here = l.Here();
  fs::create_directories("media/disks/d1");
  fs::create_directories("media/disks/d2");
  l.desktop.SetMountTable("/dev/sdb1 " + here + "/media/disks/d1 vfat rw 0 0\n" + "/dev/sdc1 " +
                          here + "/media/disks/d2 vfat rw 0 0\n");
  Form& form = l.Load();
  DriveListBox& drive = form.Get<DriveListBox>("Drive");
  // The drive list stands on row 3, columns 49 to 61, dropped down below it.
  l.p.terminal().Click(3, 50).Then([&] {
    EXPECT_TRUE(drive.DroppedDown());
    std::vector<std::string> rows;
    for (int row = 3; row <= 6; ++row)
      rows.push_back(testing::CellsText(l.p.Visible(), row, 49, 13));
    EXPECT_EQ(rows, (std::vector<std::string>{"/           \u2193", "/            ",
                                              ".../disks/d1 ", ".../disks/d2 "}));
  });
  l.p.terminal().Click(6, 50).Then([&] {
    EXPECT_EQ(drive.Drive(), here + "/media/disks/d2");  // the drive itself, not its name
    EXPECT_EQ(testing::CellsText(l.p.Visible(), 3, 49, 13), ".../disks/d2\u2193");
    form.Unload();
  });
  form.Show();
}

TEST(DirList, DeepDirectoriesGoOnIndenting) {
  struct Case {
    const char* name;
    int levels;  // below the temporary directory, and one more below the deepest
  };
  for (const Case& c :
       {Case{"deeper than eight levels", 12}, Case{"deeper than the list is wide", 40}}) {
    SCOPED_TRACE(c.name);
    Lists l;
    std::string deep = l.Here();
    std::string last_names;  // the first letters of the last nine levels
    for (int level = 0; level < c.levels; ++level) {
      const std::string name(1, static_cast<char>('a' + level % 26));
      deep += "/" + name + std::to_string(level);
      if (level >= c.levels - 9) last_names += name;
    }
    fs::create_directories(deep + "/zz");
    Form& form = l.Load();
    DirListBox& dirs = form.Get<DirListBox>("Dirs");
    dirs.SetPath(deep);
    dirs.KeyDown(keys::kDown);  // to "zz", below the deepest
    l.p.terminal().Then([&] {
      // The list shows ten entries on rows 4 to 13, the last of them "zz".
      std::vector<std::size_t> indents;
      std::string names;
      for (int row = 4; row <= 13; ++row) {
        const std::string entry = testing::CellsText(l.p.Visible(), row, 21, 25);
        const std::size_t indent = entry.find_first_not_of(' ');
        ASSERT_NE(indent, std::string::npos) << "row " << row;
        indents.push_back(indent);
        names += entry.substr(indent, 1);
      }
      EXPECT_EQ(names, last_names + "z");
      for (std::size_t i = 1; i < indents.size(); ++i) {
        SCOPED_TRACE(names.substr(i, 1));
        EXPECT_EQ(indents[i], indents[i - 1] + 1);
      }
      form.Unload();
    });
    form.Show();
  }
}

}  // namespace
}  // namespace reelbox::forms
