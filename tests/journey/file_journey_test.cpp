// Creating a data file, adding to it and loading the default file back, in the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

std::string Pad(const std::string& text) { return text + std::string(60 - text.size(), ' '); }

std::string Record(const std::vector<std::string>& fields) {
  std::string bytes;
  for (const std::string& f : fields) bytes += Pad(f);
  return bytes;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class FileJourney : public Journey {};

TEST_F(FileJourney, CreateAddThenLoadTheDefaultFileBack) {
  const std::string heat = Record({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"});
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
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[2].find("Current file: MOVIES.DAT") != std::string::npos &&
           rows[16].find("8  - QUIT") != std::string::npos;
  })) << tmux_->Dump();
  EXPECT_EQ(Bytes(dir_ / "MOVIES.DAT"), "");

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
  EXPECT_EQ(Bytes(dir_ / "MOVIES.DAT"), Record(alien));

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
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[2].find("Current file: VIDEO1.DAT") != std::string::npos &&
           rows[16].find("8  - QUIT") != std::string::npos;
  })) << tmux_->Dump();

  // LOAD again, with the mouse: a click on MOVIES.DAT, then on OK.
  tmux_->Keys({"4", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "MOVIES.DAT")) << tmux_->Dump();
  tmux_->Click(11, 15);
  ASSERT_TRUE(tmux_->WaitForRow(7, "\xE2\x94\x82MOVIES.DAT")) << tmux_->Dump();
  tmux_->Click(7, 66);
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[2].find("Current file: MOVIES.DAT") != std::string::npos &&
           rows[16].find("8  - QUIT") != std::string::npos;
  })) << tmux_->Dump();

  EXPECT_EQ(Bytes(dir_ / "VIDEO1.DAT"), heat);
  EXPECT_EQ(Bytes(dir_ / "MOVIES.DAT"), Record(alien));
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
  EXPECT_EQ(FileContents(dir_ / "VIDEO1.DAT"), "");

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
  EXPECT_EQ(FileContents(dir_ / "VIDEO1.DAT"), SlotBytes(alien) + SlotBytes(heat));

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
