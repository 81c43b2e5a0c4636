// Printing the catalogue in the real program, through a stand-in print spooler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/stand_ins.hpp"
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

TEST_F(PrintJourney, NoSpoolerOnThePathIsSaidSo) {
  // A directory named lp is no spooler.
  fs::create_directories(dir_ / "empty" / "lp");
  StartToMenu({"PATH='" + (dir_ / "empty").string() + "'"});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Printer error, Please Check")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(12, "no lp or lpr on the PATH")) << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

TEST_F(PrintJourney, ADirectoryNamedLpEarlierOnThePathIsPassedOver) {
  const fs::path printed = dir_ / "printed";
  const std::string spooler = StandInSpooler("cat > '" + printed.string() + "'");
  fs::create_directories(dir_ / "first" / "lp");
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  StartToMenu({spooler, "PATH='" + (dir_ / "first").string() + "':$PATH"});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_NE(FileBytes(printed).find(" Title        : Alien\r\n"), std::string::npos);
  QuitFromMenu();
}

TEST_F(PrintJourney, AJobTakenIntoAStoppedQueueIsSaidSo) {
  const fs::path printed = dir_ / "printed";
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  // As CUPS answers after `cupsdisable office`.
  StartToMenu({StandInSpooler("cat > '" + printed.string() + "'",
                              "echo 'system default destination: office'\n"
                              "echo 'printer office disabled since Sun Jan  3 13:55:55 2027 -'\n"
                              "printf '\\tPaused\\n'")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "The printer office is stopped; the job")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(12, "waits in its queue")) << tmux_->Dump();
  EXPECT_NE(FileBytes(printed).find(" Title        : Alien\r\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

TEST_F(PrintJourney, PagesWaitUntilTheSpoolerHasTakenThoseBefore) {
  const fs::path printed = dir_ / "printed";
  {
    std::ofstream file(dir_ / "VIDEO1.DAT", std::ios::binary);
    for (int k = 1; k <= 200; ++k) {
      file << SlotBytes({"Title " + std::to_string(k), "Actor", "1999", "VHS", "PG", "1"});
    }
  }
  // The spooler takes nothing for its first three seconds, as one busy with its scheduler.
  StartToMenu({StandInSpooler("sleep 3\ncat > '" + printed.string() + "'")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(25, "Waiting for the printer...  [Esc] to cancel"))
      << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[9].find("After page is done"), std::string::npos) << tmux_->Dump();
  ASSERT_TRUE(tmux_->WaitForText("After page is done")) << tmux_->Dump();
  // The first page was taken before it was asked for: it reaches the spooler's file.
  std::string so_far;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    so_far = FileBytes(printed);
    if (so_far.find("Title 7\r\n") != std::string::npos) break;
  }
  EXPECT_NE(so_far.find(" Title        : Title 7\r\n"), std::string::npos);
  EXPECT_EQ(tmux_->Screen()[24].find("Waiting"), std::string::npos);
  tmux_->Keys({"n"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(PrintJourney, EndedBySignalWhileTheSpoolerHangsLeavesNoSpoolerBehind) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TearDown();
    SetUp();
    const fs::path pids = dir_ / "pids";
    // Deaf to SIGTERM, with a child that is too, taking nothing: a job never finished.
    StartToMenu({StandInSpooler("echo $$ >> '" + pids.string() + "'\ntrap '' TERM\n" +
                                "sleep 600 &\necho $! >> '" + pids.string() + "'\n" +
                                "while :; do sleep 1; done")});
    ChoosePrint();
    tmux_->Keys({"y"});
    ASSERT_TRUE(tmux_->WaitForRow(25, "Waiting for the printer...  [Esc] to cancel"))
        << tmux_->Dump();
    const std::vector<pid_t> spooler = testing::NotedPids(pids);
    ASSERT_EQ(spooler.size(), 2u);
    const int pid = tmux_->ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    ExpectTerminalGivenBack(128 + sig);
    testing::ExpectAllEnded(pids);
  }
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
  EXPECT_TRUE(tmux_->WaitForRow(12, "cancelled")) << tmux_->Dump();
  EXPECT_TRUE(ProcessEnded(pids / "lp"));
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  EXPECT_EQ(tmux_->Screen()[24].find("Waiting"), std::string::npos);
  QuitFromMenu();
}

TEST_F(PrintJourney, SpoolerThatFailsSaysWhyInTheBox) {
  StartToMenu(
      {StandInSpooler("cat > /dev/null\necho 'lp: Error - LPDEST environment variable "
                      "names default destination that does not exist.' >&2\nexit 1")});
  ChoosePrint();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Printer error, Please Check")) << tmux_->Dump();
  // Whole, wrapped at words and centred; the box grows by a row for it.
  EXPECT_TRUE(tmux_->WaitForRow(12, "lp: Error - LPDEST environment")) << tmux_->Dump();
  const std::vector<std::string> screen = tmux_->Screen();
  // The shadow's full blocks are blanks in reverse video.
  EXPECT_EQ(screen[11], "                   \u2502    lp: Error - LPDEST environment     \u2502");
  EXPECT_EQ(screen[12], "                   \u2502  variable names default destination   \u2502");
  EXPECT_EQ(screen[13], "                   \u2502         that does not exist.          \u2502");
  const auto cells = tmux_->Cells();
  for (const std::size_t row : {11u, 12u, 13u}) {
    SCOPED_TRACE("the shadow at row " + std::to_string(row + 1));
    EXPECT_TRUE(cells[row][60].reverse);
    EXPECT_TRUE(cells[row][61].reverse);
  }
  EXPECT_NE(screen[14].find("OK?"), std::string::npos) << tmux_->Dump();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenu());
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
