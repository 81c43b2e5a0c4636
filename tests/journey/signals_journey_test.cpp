// The terminal given back and the data kept when the program is signalled, suspended or
// resized, and when the shell cannot be started.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

const std::string kAlien = SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
const std::string kHeat = SlotBytes({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"});

class SignalsJourney : public Journey {
 protected:
  /// Gets the program to one of the places where it waits.
  void GoTo(const std::string& place) {
    if (place == "the ADD form") {
      tmux_->Keys({"1", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
      for (const char* field : {"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "7"}) {
        tmux_->Type(field);
        tmux_->Keys({"Enter"});
      }
      ASSERT_TRUE(tmux_->WaitForText(" 3  Records in current file")) << tmux_->Dump();
      tmux_->Type("Half typed");  // a record not yet stored
      ASSERT_TRUE(tmux_->WaitForText("Half typed")) << tmux_->Dump();
    } else if (place == "a search browsing") {
      tmux_->Keys({"2", "Enter"});
      ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
      tmux_->Keys({"Enter", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Alien")) << tmux_->Dump();
    } else {
      tmux_->Keys({"8", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
    }
  }
};

TEST_F(SignalsJourney, EndingSignalsGiveTheTerminalBackAndKeepTheRecords) {
  struct Case {
    int signal;
    const char* place;
  };
  const Case cases[] = {
      {SIGTERM, "the ADD form"},      {SIGHUP, "the ADD form"},      {SIGINT, "the ADD form"},
      {SIGTERM, "a search browsing"}, {SIGHUP, "a search browsing"}, {SIGINT, "a search browsing"},
      {SIGTERM, "a message box"},     {SIGHUP, "a message box"},     {SIGINT, "a message box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.place);
    TearDown();
    SetUp();
    std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;
    StartToMenu();
    GoTo(c.place);
    const int pid = tmux_->ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    ExpectTerminalGivenBack(128 + c.signal);
    const std::string kept = FileContents(dir_ / "VIDEO1.DAT");
    if (std::string(c.place) == "the ADD form") {
      EXPECT_EQ(kept,
                kAlien + kHeat + SlotBytes({"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "7"}));
    } else {
      EXPECT_EQ(kept, kAlien + kHeat);
    }
  }
}

TEST_F(SignalsJourney, SuspendedAndContinuedTheScreenComesBack) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;
  StartToMenu({}, /*directly=*/true);
  GoTo("a search browsing");
  const std::vector<std::string> before = tmux_->Screen();
  tmux_->Keys({"C-z"});
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.rfind("journey$", 0) == 0) return true;
    }
    return false;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "00");
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
  tmux_->Run("fg");
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) { return rows == before; }))
      << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu(-1);
}

TEST_F(SignalsJourney, ASmallWindowShowsANoticeAndTheScreenComesBackWhenLargeEnough) {
  StartToMenu();
  const std::vector<std::string> before = tmux_->Screen();
  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitForText("REELBOX needs a window")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("this window is 60 x 20."));
  tmux_->Keys({"Down"});  // keys still reach the menu meanwhile
  tmux_->Resize(80, 25);
  std::vector<std::string> expected = before;
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) {
    return rows[0] == before[0] && rows[10].find("2  - SEARCH") != std::string::npos;
  })) << tmux_->Dump();
  const auto cells = tmux_->Cells();
  EXPECT_EQ(cells[10][30].back, 4);  // item 2 highlighted, drawn whole again
  EXPECT_EQ(cells[9][30].back, 7);
  std::vector<std::string> now = tmux_->Screen();
  for (std::size_t r = 0; r < now.size(); ++r) {
    if (r == 9 || r == 10) continue;  // the highlight moved
    EXPECT_EQ(now[r], before[r]) << "row " << r + 1;
  }
  tmux_->Resize(100, 30);  // larger is fine: the screen stands at the top left
  tmux_->Keys({"Up"});
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) {
    return rows[9] == before[9];
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[0], before[0]);
  QuitFromMenu();
}

TEST_F(SignalsJourney, AShellThatCannotStartComesBackToTheMenu) {
  StartToMenu({"SHELL=/no/such/shell"});
  tmux_->Keys({"6", "Enter"});
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[16].find("8  - QUIT") != std::string::npos &&
           rows[0].find("R E E L") != std::string::npos;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}"), "111");
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
