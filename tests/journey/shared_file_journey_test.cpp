// The catalogue shared with other programs while the real program has it open: reelbox-data
// reads it beside a window in ADD or SEARCH, and `cp` and `truncate` over it meanwhile lose
// no record.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAlien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};

class SharedFileJourney : public Journey {
 protected:
  /// What another program run in the directory gave: its exit status and its output.
  struct Ran {
    int status;
    std::string out;
    std::string err;
  };
  /// Runs a command line in the program's directory, as another program beside it, for at
  /// most 20 seconds.
  Ran Beside(const std::string& command) {
    const fs::path out = dir_ / "beside.out", err = dir_ / "beside.err";
    const std::string line = "cd '" + dir_.string() + "' && timeout 20 " + command + " >'" +
                             out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileBytes(out), FileBytes(err)};
  }
  std::string Tool() const { return std::string("'") + REELBOX_DATA_BINARY + "'"; }

  /// From the main menu into ADD, with its form up for the record into slot `count` + 1.
  void IntoAdd(int count) {
    tmux_->Keys({"1", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText(" " + std::to_string(count) + "  Records in current file"))
        << tmux_->Dump();
    ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
  }
  /// Types the fields of a record, from the first on.
  void TypeFields(const std::vector<std::string>& fields, std::size_t first = 0) {
    for (std::size_t k = first; k < fields.size(); ++k) {
      tmux_->Type(fields[k]);
      tmux_->Keys({"Enter"});
      if (k == 0) {
        ASSERT_TRUE(tmux_->WaitForRow(10, "Actors        :")) << tmux_->Dump();
      }
    }
  }
  /// From the main menu into SEARCH, all records: the first one on display.
  void BrowseAll(const std::string& first_title) {
    tmux_->Keys({"2", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
    tmux_->Keys({"Enter", "Enter"});
    ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  " + first_title)) << tmux_->Dump();
  }
  /// The error box says `first` and `second`; answered, the main menu comes back.
  void ToldThenMenu(const std::string& first, const std::string& second) {
    ASSERT_TRUE(tmux_->WaitForRow(11, first)) << tmux_->Dump();
    EXPECT_TRUE(tmux_->WaitForRow(12, second)) << tmux_->Dump();
    tmux_->Keys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
      return rows[2].find("Current mode: MAIN") != std::string::npos &&
             rows[16].find("8  - QUIT") != std::string::npos;
    })) << tmux_->Dump();
  }
};

TEST_F(SharedFileJourney, ExportAndCheckBesideAWindowInAddAndSearch) {
  const std::vector<std::string> heat = {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"};
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << SlotBytes(heat);
  std::ofstream(dir_ / "NEW.CSV") << "Title,Actors,Release Year,Format,Rating,Value\nRonin,,,,,\n";
  StartToMenu();
  IntoAdd(1);
  TypeFields({"Alien"});
  const auto readers_get_in = [&] {
    const Ran exported = Beside(Tool() + " export VIDEO1.DAT");
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("Heat"), std::string::npos) << exported.out;
    const Ran checked = Beside(Tool() + " check VIDEO1.DAT");
    EXPECT_EQ(checked.status, 0) << checked.err;
    // An import writes many slots at once: not while a window may write.
    const Ran imported = Beside(Tool() + " import NEW.CSV VIDEO1.DAT");
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find("File in use by another program"), std::string::npos)
        << imported.err;
  };
  readers_get_in();
  TypeFields(kAlien, 1);
  ASSERT_TRUE(tmux_->WaitForText(" 2  Records in current file")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit Adding? (Y/n)")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), SlotBytes(heat) + SlotBytes(kAlien));

  BrowseAll("Heat");
  readers_get_in();
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  // With the window back at the menu, the import goes in.
  EXPECT_EQ(Beside(Tool() + " import NEW.CSV VIDEO1.DAT").status, 0);
  EXPECT_EQ(fs::file_size(dir_ / "VIDEO1.DAT"), 3 * 360u);
  QuitFromMenu();
}

TEST_F(SharedFileJourney, CopiedOverOrCutDuringAddAndInTheBrowserNothingIsLost) {
  const std::string removed = "\xFE Empty" + std::string(353, ' ');
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Title 1", "", "", "", "", ""}) << removed
      << SlotBytes({"Title 3", "", "", "", "", ""});
  std::ofstream(dir_ / "backup.dat", std::ios::binary)
      << SlotBytes({"Backup 1", "", "", "", "", ""}) << SlotBytes({"Backup 2", "", "", "", "", ""})
      << SlotBytes({"Backup 3", "", "", "", "", ""});
  const std::string backup = FileBytes(dir_ / "backup.dat");
  StartToMenu();

  // ADD chose the removed slot 2; the backup, copied in place, has Backup 2 there.
  IntoAdd(3);
  TypeFields({"Alien"});
  ASSERT_EQ(Beside("cp backup.dat VIDEO1.DAT").status, 0);
  TypeFields(kAlien, 1);
  ToldThenMenu("File changed by another program", "The record was not stored.");
  EXPECT_TRUE(FileBytes(dir_ / "VIDEO1.DAT") == backup);

  // Backup 1 on display, then another copy with Edited 1 there: R removes nothing.
  BrowseAll("Backup 1");
  std::ofstream(dir_ / "other.dat", std::ios::binary)
      << SlotBytes({"Edited 1", "", "", "", "", ""}) << backup.substr(360);
  const std::string other = FileBytes(dir_ / "other.dat");
  ASSERT_EQ(Beside("cp other.dat VIDEO1.DAT").status, 0);
  tmux_->Keys({"r"});
  ASSERT_TRUE(tmux_->WaitForText("Remove Entry?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ToldThenMenu("File changed by another program", "The record was not removed.");
  EXPECT_TRUE(FileBytes(dir_ / "VIDEO1.DAT") == other);

  // Edited 1 on display, then the file cut to that one slot: Next shows nothing read ahead.
  BrowseAll("Edited 1");
  ASSERT_EQ(Beside("truncate -s 360 VIDEO1.DAT").status, 0);
  tmux_->Keys({"n"});
  ToldThenMenu("File changed by another program", "");
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), other.substr(0, 360));
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
