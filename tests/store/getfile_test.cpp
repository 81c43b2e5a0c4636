// The file dialog: its screen, choosing a file, moving through the lists, Cancel and Esc.
#include "store/getfile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "store/getfile_dialog.hpp"
#include "support/file_systems.hpp"
#include "support/private_mounts.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::Dialog;
using testing::kButtonColumn;
using testing::kCancelRow;
using testing::kFileRow;
using testing::kOkRow;
using testing::Rows;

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
      EXPECT_EQ(g.Label1.Caption(), testing::CaptionShown(directory));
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
      EXPECT_EQ(g.Label1.Caption(), testing::CaptionShown(directory));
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

TEST(Getfile, AFileChosenInTheRoot) {
  // The root directory is the one place where a directory ends with a separator. The test
  // runs where the root is a file system of its own, so that nothing is written into this
  // machine's root.
  const std::string skipped = testing::InFreshRoot([] {
    const std::string path = "/REELBOX-TEST.DAT";
    testing::Touch(path);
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
