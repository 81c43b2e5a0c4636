// Creating a data file, adding to it and loading the default file back, in the real program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

class FileJourney : public Journey {
 protected:
  /// Waits for the main menu, with `file` as the current file.
  bool BackAtTheMenuOn(const std::string& file) {
    return tmux_->WaitFor([&](const std::vector<std::string>& rows) {
      return rows[2].find("Current file: " + file) != std::string::npos &&
             rows[16].find("8  - QUIT") != std::string::npos;
    });
  }
};

// Where the parts of "Select a File" stand (the window at left 7, top 3): the directory label
// on row 9; the first file on row 11; the directory list's first entry on row 13, column 29 on;
// the drive list on row 13, column 58, dropped down on rows 14 to 21; OK on row 7, column 66.
constexpr int kLabelRow = 9;
constexpr int kFileRow = 11;
constexpr int kDirRow = 13;

/// Row `row` (counted from 1) of a screen.
const std::string& RowOf(const std::vector<std::string>& rows, int row) {
  return rows.at(static_cast<std::size_t>(row - 1));
}

/// The directory label's caption for a directory: itself, or "/.../" and its last part.
std::string Caption(const std::string& directory) {
  if (directory.size() <= 30) return directory;
  return "/.../" + directory.substr(directory.rfind('/') + 1);
}

/// A drive as the drive list shows it in its 12 columns, when no other drive ends alike.
std::string DriveName(const std::string& drive) {
  if (drive.size() <= 12) return drive;
  return "..." + drive.substr(drive.size() - 9);
}

/// Whether this process may make a private mount namespace and mount a tmpfs in it.
bool MayMountPrivately(const std::filesystem::path& directory) {
  const std::string command =
      "unshare -m --propagation private /bin/sh -c 'mount -t tmpfs "
      "reelbox-probe \"" +
      directory.string() + "\"' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_F(FileJourney, CreateAddThenLoadTheDefaultFileBack) {
  const std::string heat = SlotBytes({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"});
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << heat;
  StartToMenu();
  ASSERT_TRUE(tmux_->WaitForRow(3, "Current file: VIDEO1.DAT")) << tmux_->Dump();

  // CREATE: the input box over the main screen; the name typed in small letters.
  tmux_->Keys({"5", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Create New File")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: NEWFILE"));
  EXPECT_TRUE(tmux_->WaitForText("Please input valid NEW"));
  EXPECT_TRUE(tmux_->WaitForText("[ENTER] alone to cancel"));
  tmux_->Type("movies.dat");
  ASSERT_TRUE(tmux_->WaitForRow(15, "movies.dat")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(BackAtTheMenuOn("MOVIES.DAT")) << tmux_->Dump();
  EXPECT_EQ(FileBytes(dir_ / "MOVIES.DAT"), "");

  // ADD one record into the new file.
  tmux_->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText(" 0  Records in current file")) << tmux_->Dump();
  const std::vector<std::string> alien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
  ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
  for (std::size_t k = 0; k < alien.size(); ++k) {
    tmux_->Type(alien[k]);
    tmux_->Keys({"Enter"});
    if (k == 0) {
      ASSERT_TRUE(tmux_->WaitForRow(10, "Actors        :")) << tmux_->Dump();
    }
  }
  ASSERT_TRUE(tmux_->WaitForText(" 1  Records in current file")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit Adding? (Y/n)")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(FileBytes(dir_ / "MOVIES.DAT"), SlotBytes(alien));

  // LOAD: the dialog lists both files; the default one is typed back.
  tmux_->Keys({"4", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(4, "Select a File")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: LOAD"));
  EXPECT_TRUE(tmux_->WaitForRow(11, "MOVIES.DAT"));
  EXPECT_TRUE(tmux_->WaitForRow(12, "VIDEO1.DAT"));
  EXPECT_TRUE(tmux_->WaitForRow(7, "Filename:  \xE2\x94\x82*.*"));
  tmux_->Type("video1.dat");
  ASSERT_TRUE(tmux_->WaitForRow(7, "VIDEO1.DAT")) << tmux_->Dump();  // typed in capitals
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(BackAtTheMenuOn("VIDEO1.DAT")) << tmux_->Dump();

  // LOAD again, with the mouse: a click on MOVIES.DAT, then on OK.
  tmux_->Keys({"4", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "MOVIES.DAT")) << tmux_->Dump();
  tmux_->Click(11, 15);
  ASSERT_TRUE(tmux_->WaitForRow(7, "\xE2\x94\x82MOVIES.DAT")) << tmux_->Dump();
  tmux_->Click(7, 66);
  ASSERT_TRUE(BackAtTheMenuOn("MOVIES.DAT")) << tmux_->Dump();

  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), heat);
  EXPECT_EQ(FileBytes(dir_ / "MOVIES.DAT"), SlotBytes(alien));
  QuitFromMenu();
}

TEST_F(FileJourney, FileSystemsMountedInTheTreeKeepTheListsWhereTheUserWent) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "d1");
  fs::create_directories(dir_ / "d2");
  fs::create_directories(dir_ / "prepared");
  if (!MayMountPrivately(dir_ / "d1"))
    GTEST_SKIP() << "no private mount namespace here: unshare -m and mount need root and a "
                    "kernel that allows namespaces";
  const std::vector<std::string> heat = {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"};
  std::ofstream(dir_ / "prepared" / "FILMS.DAT", std::ios::binary) << SlotBytes(heat);
  std::ofstream(dir_ / "HOME.DAT", std::ios::binary) << SlotBytes(heat);
  // The program runs in a mount namespace of its own, with a tmpfs on d1 and one on d2.
  std::ofstream(dir_ / "prepared" / "inside.sh")
      << "mount -t tmpfs reelbox-d1 d1 && mount -t tmpfs reelbox-d2 d2 &&\n"
      << "mkdir -p d1/deep/er && cp prepared/FILMS.DAT d1/deep/er/ && : > d2/D2.DAT || exit 1\n"
      << "'" << ProgramPath() << "'; echo status=$?\n";
  tmux_->Run("unshare -m --propagation private /bin/sh prepared/inside.sh");
  ASSERT_TRUE(tmux_->WaitForText("Press Any key...")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();

  const std::string home = dir_.string();
  const std::string d1 = home + "/d1", d2 = home + "/d2", er = d1 + "/deep/er";
  // The directory list shows the root, then each directory down to the one it is in.
  int depth = 0;
  for (const fs::path& part : fs::path(home).relative_path()) depth += part.empty() ? 0 : 1;
  const int home_row = kDirRow + depth;
  ASSERT_LE(depth + 3, 9) << "the temporary directory is too deep for the directory list";
  const auto lists_on = [&](const std::string& directory, const std::string& first_file,
                            const std::string& drive) {
    // The drive list's line: the name in 12 columns and the arrow that drops it down.
    const std::string name = DriveName(drive);
    const std::string shown_drive =
        "\xE2\x94\x82   " + name + std::string(12 - name.size(), ' ') + "\xE2\x86\x93";
    return tmux_->WaitFor([&](const std::vector<std::string>& rows) {
      return RowOf(rows, kLabelRow).find(Caption(directory) + " ") != std::string::npos &&
             RowOf(rows, kFileRow).find("\xE2\x94\x82" + first_file + " ") != std::string::npos &&
             RowOf(rows, kDirRow).find(shown_drive) != std::string::npos;
    });
  };
  // Drops the drive list down and clicks the drive, paging down to it when it is far down.
  const auto choose_drive = [&](const std::string& drive) {
    tmux_->Click(kDirRow, 60);
    for (int page = 0; page < 8; ++page) {
      std::vector<std::string> rows;
      for (int tries = 0; tries < 20; ++tries) {
        rows = tmux_->Screen();
        if (RowOf(rows, kDirRow + 1).find("\xE2\x94\x82   /") != std::string::npos ||
            RowOf(rows, kDirRow + 1).find(" ...") != std::string::npos)
          break;
        tmux_->WaitFor([](const std::vector<std::string>&) { return false; },
                       std::chrono::milliseconds(50));
      }
      for (int row = kDirRow + 1; row <= kDirRow + 8; ++row) {
        if (RowOf(rows, row).find(" " + DriveName(drive)) != std::string::npos) {
          tmux_->Click(row, 60);
          return true;
        }
      }
      tmux_->Keys({"PageDown"});
    }
    return false;
  };

  // A directory typed on d1: both lists go there, the drive list shows d1.
  tmux_->Keys({"4", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(4, "Select a File")) << tmux_->Dump();
  tmux_->Type("d1/deep/er");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(lists_on(er, "FILMS.DAT", d1)) << tmux_->Dump();
  // The file chosen there ...
  tmux_->Click(kFileRow, 15);
  ASSERT_TRUE(tmux_->WaitForRow(7,
                                "\xE2\x94\x82"
                                "FILMS.DAT"))
      << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(BackAtTheMenuOn("FILMS.DAT")) << tmux_->Dump();
  // ... is where the next LOAD opens.
  tmux_->Keys({"4", "Enter"});
  ASSERT_TRUE(lists_on(er, "FILMS.DAT", d1)) << tmux_->Dump();
  // The temporary directory, above the mount point, opened from inside it.
  tmux_->Click(home_row, 35);
  tmux_->Click(7, 66);
  ASSERT_TRUE(lists_on(home, "HOME.DAT", "/")) << tmux_->Dump();
  // d1 chosen again in the drive list: back where the lists stood on it.
  ASSERT_TRUE(choose_drive(d1)) << tmux_->Dump();
  ASSERT_TRUE(lists_on(er, "FILMS.DAT", d1)) << tmux_->Dump();

  // The medium of d2 goes away: removing its mount point out here unmounts it in there.
  std::error_code failure;
  fs::remove(dir_ / "d2", failure);
  if (failure) {
    tmux_->Keys({"Escape"});
    GTEST_SKIP() << "the kernel keeps a mount point of another namespace: " << failure.message();
  }
  ASSERT_TRUE(choose_drive(d2)) << tmux_->Dump();
  ASSERT_TRUE(tmux_->WaitForText("Error accessing Drive " + d2)) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(lists_on(er, "FILMS.DAT", d2)) << tmux_->Dump();
  // The next directory opened is the one clicked.
  tmux_->Click(home_row, 35);
  tmux_->Click(7, 66);
  ASSERT_TRUE(lists_on(home, "HOME.DAT", "/")) << tmux_->Dump();

  tmux_->Keys({"Escape"});
  ASSERT_TRUE(BackAtTheMenuOn("FILMS.DAT")) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(FileJourney, TwoProgramsOnOneFileNeverOverwriteEachOther) {
  StartToMenu();
  // The first program adds: its form is up, a record half typed.
  tmux_->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
  tmux_->Type("Alien");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Actors        :")) << tmux_->Dump();

  // A second program in a second pane, on the same file, in the same directory.
  TmuxSession second(dir_);
  second.Run("/bin/sh -c '\"" + ProgramPath() + "\"; echo status=$?'");
  ASSERT_TRUE(second.WaitForText("Press Any key...")) << second.Dump();
  second.Keys({"Space"});
  ASSERT_TRUE(second.WaitForText("8  - QUIT")) << second.Dump();
  for (const char* choice : {"1", "2", "3"}) {  // ADD, SEARCH, PRINT
    SCOPED_TRACE(choice);
    second.Keys({choice, "Enter"});
    if (std::string(choice) == "2") {
      ASSERT_TRUE(second.WaitForText("Search Menu")) << second.Dump();
      second.Keys({"Enter"});
      ASSERT_TRUE(second.WaitForText("Enter string to be searched for:")) << second.Dump();
      second.Keys({"Enter"});
    }
    ASSERT_TRUE(second.WaitForText("File in use by another program")) << second.Dump();
    second.Keys({"Enter"});
    ASSERT_TRUE(second.WaitFor([](const std::vector<std::string>& rows) {
      return rows[2].find("Current mode: MAIN") != std::string::npos &&
             rows[16].find("8  - QUIT") != std::string::npos;
    })) << second.Dump();
  }
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), "");

  // The first program stores its record and is done; then the second adds after it.
  const std::vector<std::string> alien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
  for (std::size_t k = 1; k < alien.size(); ++k) {
    tmux_->Type(alien[k]);
    tmux_->Keys({"Enter"});
  }
  ASSERT_TRUE(tmux_->WaitForText(" 1  Records in current file")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit Adding? (Y/n)")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();

  const std::vector<std::string> heat = {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"};
  second.Keys({"1", "Enter"});
  ASSERT_TRUE(second.WaitForText(" 1  Records in current file")) << second.Dump();
  ASSERT_TRUE(second.WaitForRow(9, "Title         :")) << second.Dump();
  for (std::size_t k = 0; k < heat.size(); ++k) {
    second.Type(heat[k]);
    second.Keys({"Enter"});
    if (k == 0) {
      ASSERT_TRUE(second.WaitForRow(10, "Actors        :")) << second.Dump();
    }
  }
  ASSERT_TRUE(second.WaitForText(" 2  Records in current file")) << second.Dump();
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitForText("Quit Adding? (Y/n)")) << second.Dump();
  second.Keys({"y"});
  ASSERT_TRUE(second.WaitForText("8  - QUIT")) << second.Dump();
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), SlotBytes(alien) + SlotBytes(heat));

  second.Keys({"8", "Enter"});
  ASSERT_TRUE(second.WaitForText("Quit?")) << second.Dump();
  second.Keys({"y"});
  ASSERT_TRUE(second.WaitForText("Thanks for using REELBOX")) << second.Dump();
  second.Keys({"Space"});
  ASSERT_TRUE(second.WaitForText("status=0")) << second.Dump();
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
