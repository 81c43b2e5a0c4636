// Searching, browsing, editing, removing and printing the record on display, in the real
// program, with a stand-in print spooler first on the PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

class SearchJourney : public Journey {
 protected:
  /// From the main menu into SEARCH by Title, all records: the first one, Alien, on display.
  void BrowseAll() {
    tmux_->Keys({"2", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
    tmux_->Keys({"Enter", "Enter"});
    ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Alien")) << tmux_->Dump();
  }
  /// Answers the printer's message box and waits for the browser to show Alien again, with
  /// its status line when `status_line`.
  void BackToTheBrowser(bool status_line = false) {
    tmux_->Keys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor([status_line](const std::vector<std::string>& rows) {
      return rows[10].find("Error!") == std::string::npos &&
             rows[9].find("Alien") != std::string::npos &&
             (!status_line || rows[24].find("[F10] to print current record") != std::string::npos);
    })) << tmux_->Dump();
  }
  /// Quits the browser, then the program.
  void QuitBrowserAndProgram() {
    tmux_->Keys({"q"});
    ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
    QuitFromMenu();
  }
};

TEST_F(SearchJourney, SearchBrowseEditRemoveAndPrint) {
  const std::vector<std::string> alien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
  const std::vector<std::string> aliens = {"Aliens", "Michael Biehn", "1986", "DVD", "R", "9.99"};
  const std::vector<std::string> heat = {"Heat", "Al Pacino", "1995", "DVD", "R", "5"};
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes(alien) << SlotBytes(aliens) << SlotBytes(heat);
  StartToMenu({StandInSpooler("cat >> '" + (dir_ / "printed").string() + "'")});
  tmux_->Keys({"2", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
  tmux_->Keys({"Enter"});  // Title
  ASSERT_TRUE(tmux_->WaitForRow(18, "Enter string to be searched for:")) << tmux_->Dump();
  tmux_->Type("alien");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Alien")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(8, "$19.95"));
  EXPECT_TRUE(tmux_->WaitForRow(25, "[F10] to print current record"));

  // F10 prints the record on display.
  tmux_->Keys({"F10"});
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>&) {
    return FileBytes(dir_ / "printed").size() >= 4 + 6 * 78;
  })) << tmux_->Dump();
  auto line = [](const std::string& caption, const std::string& text) {
    return " " + caption + std::string(13 - caption.size(), ' ') + ": " + Padded(text) + "\r\n";
  };
  EXPECT_EQ(FileBytes(dir_ / "printed"), "\r\n\r\n" + line("Title", "Alien") +
                                             line("Actors", "Sigourney Weaver") +
                                             line("Release Year", "1979") + line("Format", "VHS") +
                                             line("Rating", "R") + line("Value", "19.95"));

  // Edit the Actors of record 1 and save: the scan starts again.
  tmux_->Keys({"e"});
  ASSERT_TRUE(tmux_->WaitForText("Enter new data, Press [ENTER]")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  tmux_->Type("Tom Skerritt");
  tmux_->Keys({"Enter", "Enter", "Enter", "Enter", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Save Edited Record?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Actors       :  Tom Skerritt")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(8, "Record Number :  1"));

  // Next, then remove record 2.
  tmux_->Keys({"n"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Aliens")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(8, "$29.94"));
  tmux_->Keys({"r"});
  ASSERT_TRUE(tmux_->WaitForText("Remove Entry?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("alien = no more matches in VIDEO1.DAT database"))
      << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(25, "Press Any Key to return to main menu..."));
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();

  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"),
            SlotBytes({"Alien", "Tom Skerritt", "1979", "VHS", "R", "19.95"}) +
                SlotBytes({"\xFE Empty", "", "", "", "", ""}) + SlotBytes(heat));
  QuitFromMenu();
}

TEST_F(SearchJourney, F10InAnOpenQuestionLeavesTheQuestionOnTheScreen) {
  const std::vector<std::string> alien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
  const std::vector<std::string> heat = {"Heat", "Al Pacino", "1995", "DVD", "R", "5"};
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << SlotBytes(alien) << SlotBytes(heat);
  fs::create_directory(dir_ / "empty");
  StartToMenu({"PATH=" + (dir_ / "empty").string()});  // no spooler: every print fails
  ASSERT_NO_FATAL_FAILURE(BrowseAll());

  // F10 while the question is open: the printer's message, then the question again, whole.
  auto f10_in_the_question = [&](const std::string& question) {
    ASSERT_TRUE(tmux_->WaitForText(question)) << tmux_->Dump();
    const std::vector<std::string> before = tmux_->Screen();
    tmux_->Keys({"F10"});
    ASSERT_TRUE(tmux_->WaitForText("Error! Printer not ready")) << tmux_->Dump();
    tmux_->Keys({"Enter"});
    ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) {
      return rows == before;
    })) << tmux_->Dump();
  };
  tmux_->Keys({"e", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
  f10_in_the_question("Save Edited Record?");
  tmux_->Keys({"n"});  // not saved: on to the next record
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Heat")) << tmux_->Dump();
  tmux_->Keys({"r"});
  f10_in_the_question("Remove Entry?");
  tmux_->Keys({"n"});
  ASSERT_TRUE(tmux_->WaitForRow(25, "Press Any Key to return to main menu...")) << tmux_->Dump();
  for (const std::string& row : tmux_->Screen()) {
    EXPECT_EQ(row.find("[N]o"), std::string::npos) << tmux_->Dump();
    EXPECT_EQ(row.find("[Y]es"), std::string::npos) << tmux_->Dump();
  }
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), SlotBytes(alien) + SlotBytes(heat));
  QuitFromMenu();
}

TEST_F(SearchJourney, NoSpoolerMeansThePrinterIsNotReady) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  fs::create_directory(dir_ / "empty");
  StartToMenu({"PATH=" + (dir_ / "empty").string()});
  ASSERT_NO_FATAL_FAILURE(BrowseAll());
  tmux_->Keys({"F10"});
  ASSERT_TRUE(tmux_->WaitForText("Error! Printer not ready")) << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheBrowser());
  QuitBrowserAndProgram();
}

TEST_F(SearchJourney, PrinterThatHangsIsCancelledWithEsc) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  // A spooler that takes the job and never ends.
  const fs::path pids = dir_ / "pids";
  fs::create_directory(pids);
  StartToMenu({StandInSpooler("echo $$ > '" + (pids / "lp").string() + "'\ncat > /dev/null\n" +
                              "exec sleep 600")});
  ASSERT_NO_FATAL_FAILURE(BrowseAll());
  tmux_->Keys({"F10"});
  ASSERT_TRUE(tmux_->WaitForRow(25, "Waiting for the printer...  [Esc] to cancel"))
      << tmux_->Dump();
  EXPECT_FALSE(ProcessEnded(pids / "lp"));
  tmux_->Keys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("Error! Printer not ready")) << tmux_->Dump();
  EXPECT_TRUE(ProcessEnded(pids / "lp"));
  // The browser goes on, its status line back.
  ASSERT_NO_FATAL_FAILURE(BackToTheBrowser(true));
  QuitBrowserAndProgram();
}

TEST_F(SearchJourney, PrinterThatFailsSaysWhyInTheBox) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  StartToMenu(
      {StandInSpooler("cat > /dev/null\necho 'lp: The printer is not responding.' >&2\n"
                      "exit 1")});
  ASSERT_NO_FATAL_FAILURE(BrowseAll());
  tmux_->Keys({"F10"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Error! Printer not ready")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(12, "\u2502  lp: The printer is not responding.   \u2502"))
      << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheBrowser());
  QuitBrowserAndProgram();
}

}  // namespace
}  // namespace reelbox::journey
