#include "store/getfile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "console/cp437.hpp"
#include "support/file_systems.hpp"
#include "support/private_mounts.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::Rows;

void Touch(const fs::path& path) { std::ofstream(path).put('x'); }

// Where the window's parts stand on the screen (the window at left 7, top 3).
constexpr int kFileRow = 11;  // the file list's first entry; columns 12 to 25
constexpr int kDirRow = 13;   // the directory list's first entry; columns 29 to 53
constexpr int kOkRow = 7;     // OK, columns 63 to 70; Cancel on rows 9 to 11
constexpr int kCancelRow = 10;
constexpr int kButtonColumn = 66;
constexpr int kDriveRow = 13;  // the drive list, columns 58 to 70; dropped down below it

/// The caption that Label1 shows for `directory`: the whole path when it has at most 30
/// characters (as every directory of the tests' trees has where the temporary directory is
/// /tmp/reelbox-XXXXXX), else "/.../" and its last component.
std::string CaptionShown(const std::string& directory) {
  if (directory.size() <= 30) return directory;
  return "/.../" + directory.substr(directory.rfind('/') + 1);
}

/// The dialog over the LOAD screen in a temporary directory holding MOVIES.DAT, NOTES.TXT,
/// VIDEO1.DAT, films/ (A.DAT, B.DAT, old/) and docs/.
struct Dialog {
  explicit Dialog(const std::string& mount_table = "") : desktop(p.console()) {
    fs::create_directories("films/old");
    fs::create_directories("docs");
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
  testing::FileSystems systems;  // every directory on the root's, unless a test mounts others
  forms::Desktop desktop;
  std::unique_ptr<Getfile> g;
};

/// The dialog over a tree with two more file systems mounted in it: d1 (deep/er/A.DAT below
/// it) and d2 (D2.DAT), each a drive of its own.
struct MountedDialog : Dialog {
  MountedDialog() {
    fs::create_directories("d1/deep/er");
    fs::create_directories("d2");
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

TEST(Getfile, DirectoryCaption) {
  const std::string thirty = "/home/alice/videos/collection1";  // 30 characters
  ASSERT_EQ(thirty.size(), 30u);
  EXPECT_EQ(DirectoryCaption(thirty), thirty);
  EXPECT_EQ(DirectoryCaption(thirty + "2"), "/.../collection12");
  EXPECT_EQ(DirectoryCaption("/"), "/");
  EXPECT_EQ(DirectoryCaption("/a/very/long/path/to/a/directory/with/films"), "/.../films");
}

TEST(Getfile, OpensOnTheDirectoryOfTheFileInUse) {
  struct Case {
    const char* name;
    std::string CurrentPath;  // relative paths are in the temporary directory
    const char* directory;    // where the lists open, relative to it
  };
  const Case cases[] = {
      {"a name without a directory: the current one", "VIDEO1.DAT", ""},
      {"a file that does not exist", "NEW.DAT", ""},
      {"a file in another directory", "films/A.DAT", "films"},
      {"an absolute path", "@/films/old/X.DAT", "films/old"},
      {"a directory that cannot be reached: the current one", "/nowhere-at-all/X.DAT", ""},
      {"no file in use", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    std::string path = c.CurrentPath;
    if (path.rfind('@', 0) == 0) path = d.Here() + path.substr(1);
    d.p.state.CurrentPath = path;
    d.p.state.TextSource = 1;  // as an earlier opening may leave it
    Getfile& g = d.Load();
    const std::string directory = *c.directory == '\0' ? d.Here() : d.Here() + "/" + c.directory;
    d.p.terminal().Then([&] {
      EXPECT_EQ(g.File1.Path(), directory);
      EXPECT_EQ(g.Dir1.Path(), directory);
      EXPECT_EQ(g.File1.Pattern(), "*.*");
      EXPECT_EQ(g.Text1.Text(), "*.*");
      EXPECT_EQ(g.Label1.Caption(), CaptionShown(directory));
      EXPECT_EQ(d.p.state.TextSource, 2);
    });
    d.p.terminal().Press(keys::kEsc);
    EXPECT_EQ(g.Show(), std::nullopt);
    EXPECT_EQ(fs::current_path(), d.p.dir.path());
  }
}

TEST(Getfile, Screen) {
  Dialog d;
  Getfile& g = d.Load();
  const std::string here = d.Here();
  if (fs::path(here).parent_path() != "/tmp")
    GTEST_SKIP() << "the fixture expects the temporary directory in /tmp";
  const std::string name = fs::path(here).filename().string();
  d.p.terminal().Then([&] {
    std::string screen = d.p.Screen(4, 25);
    // The temporary directory's name differs from run to run.
    for (std::size_t at; (at = screen.find(name)) != std::string::npos;)
      screen.replace(at, name.size(), std::string(name.size(), '#'));
    ASSERT_EQ(name.size(), 14u) << "a temporary directory named as reelbox-XXXXXX";
    const std::string label = "/tmp/##############            ";
    EXPECT_EQ(
        screen,
        Rows({
            "═══════╔════════════════════════ Select a File ═════════════════════════╗═══════",
            "       ║                                                                ║██",
            "       ║              ┌────────────────────────────────────┐  ╔══════╗  ║██",
            "       ║   Filename:  │*.*                                 │  ║  OK  ║  ║██",
            "       ║              └────────────────────────────────────┘  ╚══════╝  ║██",
            "       ║   Files:            " + label + "  ┌──────┐  ║██",
            "       ║  ┌──────────────┐                                    │Cancel│  ║██",
            "       ║  │MOVIES.DAT    │   Directories:                     └──────┘  ║██",
            "       ║  │NOTES.TXT     │ ┌─────────────────────────┐   Drives:        ║██",
            "       ║  │VIDEO1.DAT    │ │/                        │   /           ↓  ║██",
            "       ║  │              │ │ tmp                     │                  ║██",
            "       ║  │              │ │  ##############         │                  ║██",
            "       ║  │              │ │   docs                  │                  ║██",
            "       ║  │              │ │   films                 │                  ║██",
            "       ║  │              │ │                         │                  ║██",
            "       ║  │              │ │                         │                  ║██",
            "       ║  │              │ │                         │                  ║██",
            "       ║  │              │ │                         │                  ║██",
            "       ║  │              │ │                         │                  ║██",
            "       ║  └──────────────┘ └─────────────────────────┘                  ║██",
            "───────╚════════════════════════════════════════════════════════════════╝██─────",
            "         ██████████████████████████████████████████████████████████████████",
        }));
  });
  d.p.terminal().Press(keys::kEsc);
  g.Show();
}

TEST(Getfile, ChoosingAFile) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&, Dialog&)> script;
    const char* chosen;  // relative to the temporary directory
  };
  const Case cases[] = {
      {"a click on a file, then OK",
       [](HeadlessTerminal& t, Dialog&) {
         t.Click(kFileRow, 15).Settle().Click(kOkRow, kButtonColumn);
       },
       "MOVIES.DAT"},
      {"a click on a file, then Enter",
       [](HeadlessTerminal& t, Dialog&) { t.Click(kFileRow + 2, 15).Settle().Press(keys::kEnter); },
       "VIDEO1.DAT"},
      {"a double-click on a file",
       [](HeadlessTerminal& t, Dialog&) { t.Click(kFileRow + 1, 15).Click(kFileRow + 1, 15); },
       "NOTES.TXT"},
      {"the file list's keys, then Enter",
       [](HeadlessTerminal& t, Dialog&) {
         t.Press(keys::kTab).Press(keys::kEnd).Press(keys::kUp).Press(keys::kEnter);
       },
       "NOTES.TXT"},
      {"the name of an existing file typed",
       [](HeadlessTerminal& t, Dialog&) { t.Type("movies.dat\r"); }, "MOVIES.DAT"},
      {"a path typed", [](HeadlessTerminal& t, Dialog&) { t.Type("films/b.dat\r"); },
       "films/B.DAT"},
      {"a directory opened, then a file double-clicked",
       [](HeadlessTerminal& t, Dialog& d) {
         t.Click(d.DirRow(d.Here() + "/films"), 35).Settle().Click(kOkRow, kButtonColumn).Settle();
         t.Click(kFileRow + 1, 15).Click(kFileRow + 1, 15);
       },
       "films/B.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    d.p.state.CurrentPath = "VIDEO1.DAT";
    Getfile& g = d.Load();
    c.script(d.p.terminal(), d);
    EXPECT_EQ(g.Show(), d.Here() + "/" + c.chosen);
    EXPECT_FALSE(g.Form().Visible());
    EXPECT_TRUE(d.p.terminal().ScriptUsedUp());
    EXPECT_EQ(fs::current_path(), d.p.dir.path());
    EXPECT_EQ(d.p.console().VisiblePage(), 0);
  }
}

TEST(Getfile, MovingWithoutChoosing) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&, Dialog&)> script;
    const char* directory;  // where both lists stand, relative to the temporary directory
    const char* pattern;
    std::vector<std::string> files;
    const char* box;
    int text_source;
    int bells;
  };
  const Case cases[] = {
      {"typing gives capitals",
       [](HeadlessTerminal& t, Dialog&) { t.Type("aBc.d"); },
       "",
       "*.*",
       {"MOVIES.DAT", "NOTES.TXT", "VIDEO1.DAT"},
       "ABC.D",
       0,
       0},
      {"a pattern typed narrows the file list",
       [](HeadlessTerminal& t, Dialog&) { t.Type("*.dat\r"); },
       "",
       "*.DAT",
       {"MOVIES.DAT", "VIDEO1.DAT"},
       "*.DAT",
       0,
       0},
      {"a directory typed moves both lists",
       [](HeadlessTerminal& t, Dialog&) { t.Type("films\r"); },
       "films",
       "*.*",
       {"A.DAT", "B.DAT"},
       "*.*",
       2,
       0},
      {"a directory and a pattern typed",
       [](HeadlessTerminal& t, Dialog&) { t.Type("films/a*\r"); },
       "films",
       "A*",
       {"A.DAT"},
       "A*",
       2,
       0},
      {"a directory that does not exist beeps",
       [](HeadlessTerminal& t, Dialog&) { t.Type("nowhere/x.dat\r"); },
       "",
       "*.*",
       {"MOVIES.DAT", "NOTES.TXT", "VIDEO1.DAT"},
       "NOWHERE/X.DAT",
       0,
       1},
      {"a name that matches nothing",
       [](HeadlessTerminal& t, Dialog&) { t.Type("new.dat\r"); },
       "",
       "NEW.DAT",
       {},
       "NEW.DAT",
       0,
       0},
      {"a click on a directory, then OK opens it",
       [](HeadlessTerminal& t, Dialog& d) {
         t.Click(d.DirRow(d.Here() + "/films"), 35).Settle().Click(kOkRow, kButtonColumn);
       },
       "films",
       "*.*",
       {"A.DAT", "B.DAT"},
       "*.*",
       2,
       0},
      {"a double-click on a directory opens it",
       [](HeadlessTerminal& t, Dialog& d) {
         t.Click(d.DirRow(d.Here() + "/docs"), 35).Click(d.DirRow(d.Here() + "/docs"), 40);
       },
       "docs",
       "*.*",
       {},
       "*.*",
       2,
       0},
      {"Enter on a directory opens it",
       [](HeadlessTerminal& t, Dialog&) {
         t.Press(keys::kTab).Press(keys::kTab).Press(keys::kEnd).Press(keys::kEnter);
       },
       "films",
       "*.*",
       {"A.DAT", "B.DAT"},
       "*.*",
       2,
       0},
      {"a directory above, clicked, then OK",
       [](HeadlessTerminal& t, Dialog& d) {
         t.Type("films/old\r")
             .Settle()
             .Click(d.DirRow(d.Here()), 35)
             .Settle()
             .Click(kOkRow, kButtonColumn);
       },
       "",
       "*.*",
       {"MOVIES.DAT", "NOTES.TXT", "VIDEO1.DAT"},
       "*.*",
       2,
       0},
      {"the pattern stays when the directory changes",
       [](HeadlessTerminal& t, Dialog& d) {
         t.Type("*.txt\r")
             .Settle()
             .Click(d.DirRow(d.Here() + "/films"), 35)
             .Settle()
             .Click(kOkRow, kButtonColumn);
       },
       "films",
       "*.TXT",
       {},
       "*.TXT",
       2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    d.p.state.CurrentPath = "VIDEO1.DAT";
    Getfile& g = d.Load();
    c.script(d.p.terminal(), d);
    const std::string directory = *c.directory == '\0' ? d.Here() : d.Here() + "/" + c.directory;
    d.p.terminal().Then([&] {
      EXPECT_TRUE(g.Form().Visible());
      EXPECT_EQ(g.File1.Path(), directory);
      EXPECT_EQ(g.Dir1.Path(), directory);
      EXPECT_EQ(g.Label1.Caption(), CaptionShown(directory));
      EXPECT_EQ(g.File1.Pattern(), c.pattern);
      EXPECT_EQ(d.Files(), c.files);
      EXPECT_EQ(g.Text1.Text(), c.box);
      EXPECT_EQ(d.p.state.TextSource, c.text_source);
      EXPECT_EQ(d.p.terminal().BellCount(), c.bells);
    });
    d.p.terminal().Press(keys::kEsc);
    EXPECT_EQ(g.Show(), std::nullopt);
    EXPECT_EQ(fs::current_path(), d.p.dir.path());
  }
}

TEST(Getfile, CancelAndEsc) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "Cancel" : "Esc");
    Dialog d;
    d.p.state.CurrentPath = "VIDEO1.DAT";
    Getfile& g = d.Load();
    d.p.terminal().Click(kFileRow, 15).Settle();  // a file clicked first: no choice yet
    if (click) {
      d.p.terminal().Click(kCancelRow, kButtonColumn);
    } else {
      d.p.terminal().Press(keys::kEsc);
    }
    EXPECT_EQ(g.Show(), std::nullopt);
    EXPECT_TRUE(g.Form().Unloaded());
  }
}

TEST(Getfile, Drives) {
  struct Case {
    const char* name;
    bool readable;
  };
  for (const Case& c :
       {Case{"a drive that can be read", true}, Case{"a drive that cannot be read", false}}) {
    SCOPED_TRACE(c.name);
    Dialog d;
    const std::string usb = d.Here() + "/usb";
    fs::create_directories(usb);
    Touch(usb + "/FILMS.DAT");
    d.desktop.SetMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + usb + " vfat rw 0 0\n");
    d.p.state.CurrentPath = "VIDEO1.DAT";
    Getfile& g = d.Load();
    if (!c.readable) fs::remove_all(usb);  // the medium went away after the list was read
    d.p.terminal().Click(kDriveRow, 60).Settle().Then([&] { EXPECT_TRUE(g.Drive1.DroppedDown()); });
    d.p.terminal().Click(kDriveRow + 2, 60).Settle();
    std::string message;
    if (!c.readable) {
      d.p.terminal().Then([&] { message = d.p.Screen(1, 25); }).Press(keys::kEnter).Settle();
    }
    d.p.terminal().Then([&] {
      EXPECT_EQ(g.Drive1.Drive(), usb);  // it keeps the drive chosen, even one that failed
      const std::string directory = c.readable ? usb : d.Here();
      EXPECT_EQ(g.Dir1.Path(), directory);
      EXPECT_EQ(g.File1.Path(), directory);
      const std::vector<std::string> files =
          c.readable ? std::vector<std::string>{"FILMS.DAT"}
                     : std::vector<std::string>{"MOVIES.DAT", "NOTES.TXT", "VIDEO1.DAT"};
      EXPECT_EQ(d.Files(), files);
      EXPECT_EQ(g.Text1.Text(), "*.*");
      EXPECT_EQ(d.p.state.TextSource, 2);
    });
    d.p.terminal().Press(keys::kEsc);
    const std::optional<std::string> chosen = g.Show();
    if (!c.readable) {
      EXPECT_NE(message.find("Error accessing Drive " + usb), std::string::npos) << message;
      EXPECT_NE(message.find(" Error! "), std::string::npos) << message;
    }
    EXPECT_EQ(chosen, std::nullopt);
  }
}

TEST(Getfile, ListsStayWhereTheUserWentAcrossMountPoints) {
  struct Case {
    const char* name;
    std::string CurrentPath;                        // relative to the temporary directory
    std::map<std::string, std::string> remembered;  // directories on drives, relative to it
    std::function<void(HeadlessTerminal&, MountedDialog&)> script;
    const char* directory;  // where both lists stand, relative to the temporary directory
    const char* drive;      // the drive list's drive, relative to it; "/" for the root
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"a directory typed on another drive",
       "VIDEO1.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog&) { t.Type("d1/deep/er\r"); },
       "d1/deep/er",
       "d1",
       {"A.DAT"}},
      {"opened on the directory of a file in use there",
       "d1/deep/er/A.DAT",
       {},
       [](HeadlessTerminal&, MountedDialog&) {},
       "d1/deep/er",
       "d1",
       {"A.DAT"}},
      {"a directory above the mount point opened from inside it",
       "d1/deep/er/A.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog& d) {
         t.Click(d.DirRow(d.Here()), 35).Settle().Click(kOkRow, kButtonColumn).Settle();
       },
       "",
       "/",
       {"MOVIES.DAT", "NOTES.TXT", "VIDEO1.DAT"}},
      {"a directory of the mount point's own opened",
       "d1/deep/er/A.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog& d) {
         const int er = d.DirRow(d.Here()) + 3;  // d1, deep, er below the temporary directory
         t.Click(er - 1, 35).Click(er - 1, 35).Settle();
       },
       "d1/deep",
       "d1",
       {}},
      {"a drive chosen the first time: its mount point",
       "VIDEO1.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog&) { MountedDialog::ChooseDrive(t, 2); },
       "d2",
       "d2",
       {"D2.DAT"}},
      {"a drive chosen again: where it was left",
       "d1/deep/er/A.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog&) {
         MountedDialog::ChooseDrive(t, 2);
         MountedDialog::ChooseDrive(t, 1);
       },
       "d1/deep/er",
       "d1",
       {"A.DAT"}},
      {"the root chosen again: where it was left",
       "VIDEO1.DAT",
       {},
       [](HeadlessTerminal& t, MountedDialog&) {
         t.Type("films\r").Settle();
         MountedDialog::ChooseDrive(t, 1);
         MountedDialog::ChooseDrive(t, 0);
       },
       "films",
       "/",
       {"A.DAT", "B.DAT"}},
      {"a drive's directory from an earlier opening",
       "VIDEO1.DAT",
       {{"d1", "d1/deep"}},
       [](HeadlessTerminal& t, MountedDialog&) { MountedDialog::ChooseDrive(t, 1); },
       "d1/deep",
       "d1",
       {}},
      {"a drive's directory since removed: its mount point",
       "VIDEO1.DAT",
       {{"d1", "d1/gone"}},
       [](HeadlessTerminal& t, MountedDialog&) { MountedDialog::ChooseDrive(t, 1); },
       "d1",
       "d1",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountedDialog d;
    d.p.state.CurrentPath = c.CurrentPath;
    for (const auto& [drive, directory] : c.remembered)
      d.p.state.DriveDirectories[d.Here() + "/" + drive] = d.Here() + "/" + directory;
    Getfile& g = d.Load();
    c.script(d.p.terminal(), d);
    const std::string directory = *c.directory == '\0' ? d.Here() : d.Here() + "/" + c.directory;
    const std::string drive = std::string(c.drive) == "/" ? "/" : d.Here() + "/" + c.drive;
    d.p.terminal().Then([&] {
      EXPECT_EQ(g.Dir1.Path(), directory);
      EXPECT_EQ(g.File1.Path(), directory);
      EXPECT_EQ(g.Label1.Caption(), CaptionShown(directory));
      EXPECT_EQ(g.Drive1.Drive(), drive);
      EXPECT_EQ(d.Files(), c.files);
      EXPECT_EQ(g.Text1.Text(), "*.*");
      EXPECT_EQ(d.p.terminal().BellCount(), 0);
      // Where the lists stand is what the drive remembers.
      EXPECT_EQ(d.p.state.DriveDirectories[drive], directory);
    });
    d.p.terminal().Press(keys::kEsc);
    EXPECT_EQ(g.Show(), std::nullopt);
    EXPECT_EQ(fs::current_path(), d.p.dir.path());
  }
}

TEST(Getfile, EachDriveKeepsItsDirectoryFromOneOpeningToTheNext) {
  MountedDialog d;
  d.p.state.CurrentPath = "VIDEO1.DAT";
  d.p.terminal().Type("d1/deep/er\r").Settle();
  MountedDialog::ChooseDrive(d.p.terminal(), 0);  // back to the root's directory
  d.p.terminal().Press(keys::kEsc);
  EXPECT_EQ(d.Load().Show(), std::nullopt);
  d.g->Unload();
  // The next opening starts on the file in use; the drive list takes the lists back to d1.
  MountedDialog::ChooseDrive(d.p.terminal(), 1);
  d.p.terminal().Then([&] { EXPECT_EQ(d.g->Dir1.Path(), d.Here() + "/d1/deep/er"); });
  d.p.terminal().Click(kFileRow, 15).Settle().Press(keys::kEnter);
  EXPECT_EQ(d.Load().Show(), d.Here() + "/d1/deep/er/A.DAT");
}

TEST(Getfile, AfterADriveErrorTheDirectoryOpenedIsWhereTheListsGo) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&, MountedDialog&)> open;  // opens "archive"
  };
  const Case cases[] = {
      {"clicked, then OK",
       [](HeadlessTerminal& t, MountedDialog& d) {
         t.Click(d.DirRow(d.Here() + "/archive"), 35).Settle().Click(kOkRow, kButtonColumn);
       }},
      {"double-clicked",
       [](HeadlessTerminal& t, MountedDialog& d) {
         t.Click(d.DirRow(d.Here() + "/archive"), 35).Click(d.DirRow(d.Here() + "/archive"), 35);
       }},
      {"typed into the box, its text selected by a double-click",
       [](HeadlessTerminal& t, MountedDialog&) {
         t.Click(7, 30).Click(7, 30).Settle().Type("archive\r");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountedDialog d;
    fs::create_directory("archive");  // listed above d2, so that its row stays
    Touch("archive/OLD.DAT");
    d.p.state.CurrentPath = "VIDEO1.DAT";
    Getfile& g = d.Load();
    // The medium of d2 taken out after the drives were read.
    fs::remove_all(d.Here() + "/d2");
    d.systems.Unmount(d.Here() + "/d2");
    MountedDialog::ChooseDrive(d.p.terminal(), 2);
    std::string message;
    d.p.terminal().Then([&] { message = d.p.Screen(1, 25); }).Press(keys::kEnter).Settle();
    d.p.terminal().Then([&] {
      EXPECT_EQ(g.Dir1.Path(), d.Here());
      EXPECT_EQ(g.Drive1.Drive(), d.Here() + "/d2");
    });
    c.open(d.p.terminal(), d);
    d.p.terminal().Then([&] {
      EXPECT_EQ(g.Dir1.Path(), d.Here() + "/archive");
      EXPECT_EQ(g.File1.Path(), d.Here() + "/archive");
      EXPECT_EQ(d.Files(), (std::vector<std::string>{"OLD.DAT"}));
      EXPECT_EQ(g.Drive1.Drive(), "/");
    });
    d.p.terminal().Press(keys::kEsc);
    EXPECT_EQ(g.Show(), std::nullopt);
    EXPECT_NE(message.find("Error accessing Drive " + d.Here() + "/d2"), std::string::npos)
        << message;
  }
}

TEST(Getfile, ADriveThatFailedIsTriedAgainWhenChosenAgain) {
  MountedDialog d;
  d.p.state.CurrentPath = "VIDEO1.DAT";
  Getfile& g = d.Load();
  fs::remove_all(d.Here() + "/d2");  // the medium of d2 taken out
  d.systems.Unmount(d.Here() + "/d2");
  std::vector<std::string> messages;
  const auto message_seen = [&] {
    d.p.terminal()
        .Then([&] { messages.push_back(d.p.Screen(1, 25)); })
        .Press(keys::kEnter)
        .Settle();
  };
  MountedDialog::ChooseDrive(d.p.terminal(), 2);
  message_seen();
  // Still out: the same message again, and the lists stay.
  MountedDialog::ChooseDrive(d.p.terminal(), 2);
  message_seen();
  d.p.terminal().Settle().Then([&] {
    EXPECT_EQ(g.Dir1.Path(), d.Here());
    EXPECT_EQ(g.Drive1.Drive(), d.Here() + "/d2");
    // Put back: chosen once more, the lists go there.
    fs::create_directory(d.Here() + "/d2");
    Touch("d2/BACK.DAT");
    d.systems.Mount("d2", 3);
  });
  MountedDialog::ChooseDrive(d.p.terminal(), 2);
  d.p.terminal().Then([&] {
    EXPECT_EQ(g.Dir1.Path(), d.Here() + "/d2");
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"BACK.DAT"}));
    EXPECT_EQ(g.Drive1.Drive(), d.Here() + "/d2");
  });
  // The drive the lists stand on, chosen again, leaves them where they are.
  d.p.terminal().Click(7, 30).Click(7, 30).Settle().Type("../d1/deep/er\r").Settle();
  MountedDialog::ChooseDrive(d.p.terminal(), 1);
  d.p.terminal().Then([&] { EXPECT_EQ(g.Dir1.Path(), d.Here() + "/d1/deep/er"); });
  d.p.terminal().Press(keys::kEsc);
  EXPECT_EQ(g.Show(), std::nullopt);
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& screen : messages)
    EXPECT_NE(screen.find("Error accessing Drive " + d.Here() + "/d2"), std::string::npos)
        << screen;
}

TEST(Getfile, AFileChosenInTheRoot) {
  // The root directory is the one place where a directory ends with a separator. The test
  // runs where the root is a file system of its own, so that nothing is written into this
  // machine's root.
  const std::string skipped = testing::InFreshRoot([] {
    const std::string path = "/REELBOX-TEST.DAT";
    Touch(path);
    const std::string name = path.substr(1);
    struct Case {
      const char* name;
      bool by_keys;  // else by the name typed
    };
    for (const Case& c :
         {Case{"the file typed", false}, Case{"the file selected in the list", true}}) {
      SCOPED_TRACE(c.name);
      Dialog d;
      Getfile& g = d.Load();
      d.p.terminal().Type("/\r").Settle();
      if (c.by_keys) {
        d.p.terminal().Press(keys::kTab).Then([&] {
          EXPECT_EQ(g.Dir1.Path(), "/");
          // Down to the file: the list starts with nothing selected.
          for (int i = 0; i < g.File1.ListCount(); ++i) {
            d.p.terminal().Press(keys::kDown);
            if (g.File1.List(i) == name) break;
          }
          d.p.terminal().Press(keys::kEnter);
        });
      } else {
        d.p.terminal().Type(name + "\r");
      }
      EXPECT_EQ(g.Show(), path);
    }
  });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace reelbox
