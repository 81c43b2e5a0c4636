// The file dialog's drives: the drive list, the lists across mount points, each drive's
// directory kept, and drives that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "store/getfile.hpp"
#include "store/getfile_dialog.hpp"
#include "support/file_systems.hpp"
#include "support/program_harness.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::Dialog;
using testing::kButtonColumn;
using testing::kDriveRow;
using testing::kFileRow;
using testing::kOkRow;
using testing::MountedDialog;
using testing::Touch;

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
      EXPECT_EQ(g.Label1.Caption(), testing::CaptionShown(directory));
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

}  // namespace
}  // namespace reelbox
