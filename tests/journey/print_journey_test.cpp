// Printing the catalogue in the real program, through a stand-in print spooler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class PrintJourney : public Journey {
 protected:
  /// PRINT from the menu, up to the question.
  void ChoosePrint() {
    tmux_->Keys({"3", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText("Choose [Y]es if printer is ready")) << tmux_->Dump();
    EXPECT_TRUE(tmux_->WaitForText("Current mode: PRINT"));
    EXPECT_EQ(tmux_->Screen()[5], "This option sends the contents of VIDEO1.DAT to your printer.");
  }
  /// Answers the printer's error box and waits for the main menu.
  void BackToTheMenu() {
    tmux_->Keys({"Enter"});
    ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  }
};

TEST_F(PrintJourney, CatalogueReachesTheSpoolerPageByPage) {
  const fs::path printed = dir_ / "printed";
  const std::string path = StandInSpooler("cat >> '" + printed.string() + "'");
  const std::vector<std::vector<std::string>> records = {
      {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"},
      {"Das Boot", "J\x81rgen Prochnow", "1981", "DVD", "R", "  12.5"},
      {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"},
      {"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "1,200"},
      {"Brazil", "Jonathan Pryce", "1985", "VHS", "R", "$5"},
      {"Vertigo", "James Stewart", "1958", "VHS", "PG", "7"},
      {"Metropolis", "Brigitte Helm", "1927", "DVD", "NR", "20"},
  };
  {
    std::ofstream file(dir_ / "VIDEO1.DAT", std::ios::binary);
    for (std::size_t k = 0; k < records.size(); ++k) {
      if (k == 2) file << SlotBytes({"\xFE Empty", "", "", "", "", ""});  // a removed slot
      file << SlotBytes(records[k]);
    }
  }
  const std::string rule = " " + std::string(78, '_');
  const std::string banner = " ------------------- Video Collection Data-Base -------------------";
  std::string first_page = Lines({banner, "", " Date printed:  DATE", " Filename    :  VIDEO1.DAT",
                                  "", " Data-Base contents:", ""});
  for (const auto& r : records) {
    std::string actors = r[1];
    if (r[0] == "Das Boot") actors = "J\xC3\xBCrgen Prochnow";  // code page 437 sent as UTF-8
    first_page += Lines({" Title        : " + r[0], " Actors       : " + actors,
                         " Release Year : " + r[2], " Format       : " + r[3],
                         " Rating       : " + r[4], " Value        : " + r[5], rule});
  }
  first_page += "\f";
  const std::string expected =
      first_page + Lines({banner, "", "", "", "", "", ""}) +
      Lines({"", rule, "  Total Records:  7 " + std::string(8, ' ') + " Total Value: 70.44 "}) +
      "\f";  // " Total " in column 29

  // The date is today's: checked for its form, then set aside.
  auto without_date = [](const std::string& bytes) {
    static const std::regex date(" Date printed:  [0-9]{2}-[0-9]{2}-[0-9]{4}\r\n");
    return std::regex_replace(bytes, date, " Date printed:  DATE\r\n",
                              std::regex_constants::format_first_only);
  };

  StartToMenu({path});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("After page is done")) << tmux_->Dump();
  // The first page has been handed on before the prompt: it reaches the spooler now.
  std::string so_far;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    so_far = FileBytes(printed);
    if (so_far.size() >= first_page.size()) break;
  }
  EXPECT_EQ(without_date(so_far), first_page);
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(without_date(FileBytes(printed)), expected);
  QuitFromMenu();
}

TEST_F(PrintJourney, NoSpoolerOnThePath) {
  fs::create_directory(dir_ / "empty");
  StartToMenu({"PATH='" + (dir_ / "empty").string() + "'"});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Printer error, Please Check")) << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

TEST_F(PrintJourney, SpoolerThatRefusesTheJob) {
  StartToMenu({StandInSpooler("cat > /dev/null; exit 1")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Printer error, Please Check")) << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

TEST_F(PrintJourney, SpoolerThatHangsIsCancelledWithEsc) {
  const fs::path pids = dir_ / "pids";
  fs::create_directory(pids);
  StartToMenu({StandInSpooler("echo $$ > '" + (pids / "lp").string() + "'\ncat > /dev/null\n" +
                              "exec sleep 600")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(25, "Waiting for the printer...  [Esc] to cancel"))
      << tmux_->Dump();
  tmux_->Keys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Printer error, Please Check")) << tmux_->Dump();
  EXPECT_TRUE(ProcessEnded(pids / "lp"));
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  EXPECT_EQ(tmux_->Screen()[24].find("Waiting"), std::string::npos);
  QuitFromMenu();
}

TEST_F(PrintJourney, SpoolerThatFailsSaysWhyInTheBox) {
  StartToMenu({StandInSpooler(
      "cat > /dev/null\necho 'lp: Error - no default destination available.' >&2\nexit 1")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Printer error, Please Check")) << tmux_->Dump();
  // Cut to the inside of the box.
  EXPECT_TRUE(tmux_->WaitForRow(12, "lp: Error - no default destination ava \u2502"))
      << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
