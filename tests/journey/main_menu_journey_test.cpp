// Journeys through the title screen, the main menu, the shell and the exit screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

using Rows = std::vector<std::string>;

class MainMenuJourney : public Journey {};

TEST_F(MainMenuJourney, TitleThenMenuOverTheFrame) {
  Start();
  EXPECT_TRUE(tmux_->WaitForRow(14, "S O F T W A R E")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  const Rows screen = tmux_->Screen();
  EXPECT_EQ(screen[0], "                          >>  R E E L - B O X  <<");
  EXPECT_EQ(screen[2].substr(0, 50), "Current file: VIDEO1.DAT     Current mode: MAIN   ");
  // The shadow's full blocks are blanks in reverse video.
  EXPECT_EQ(screen[7], "                     ║             Main Menu              ║");
  EXPECT_EQ(screen[9], "                     ║  1  - ADD to Database              ║");

  const auto cells = tmux_->Cells();
  EXPECT_EQ(cells[0][0].back, 7);    // grey title bar
  EXPECT_EQ(cells[0][30].fore, 4);   // with the banner in blue
  EXPECT_EQ(cells[5][5].back, 4);    // the blue screen
  EXPECT_EQ(cells[9][30].fore, 15);  // item 1 highlighted: white on blue
  EXPECT_EQ(cells[9][30].back, 4);
  EXPECT_EQ(cells[10][30].fore, 0);  // the others black on grey
  EXPECT_EQ(cells[10][30].back, 7);
  EXPECT_EQ(cells[6][21].back, 1);   // the frame stands on red
  EXPECT_EQ(cells[24][79].back, 7);  // row 25 grey to the last column
  const std::pair<std::size_t, std::size_t> shadow[] = {{7, 59}, {18, 60}, {18, 23}};
  for (const auto& [row, column] : shadow) {
    SCOPED_TRACE("the shadow at row " + std::to_string(row + 1));
    EXPECT_EQ(cells[row][column].glyph, " ");
    EXPECT_TRUE(cells[row][column].reverse);
    EXPECT_EQ(cells[row][column].fore, 0);  // black
  }
  EXPECT_FALSE(cells[18][22].reverse);  // and no further than its last cell
  EXPECT_FALSE(cells[9][61].reverse);
  QuitFromMenu();
}

TEST_F(MainMenuJourney, ArrowsAndDigitsMoveTheHighlight) {
  StartToMenu();
  auto highlighted = [&]() {
    const auto cells = tmux_->Cells();
    for (int k = 0; k < 8; ++k) {
      if (cells[static_cast<std::size_t>(9 + k)][30].back == 4) return k + 1;
    }
    return 0;
  };
  auto wait_highlight = [&](int item) {
    for (int i = 0; i < 200 && highlighted() != item; ++i) usleep(20000);
    return highlighted();
  };
  tmux_->Keys({"Down"});
  EXPECT_EQ(wait_highlight(2), 2);
  tmux_->Keys({"Up", "Up"});
  EXPECT_EQ(wait_highlight(8), 8);  // wraps to the last item
  tmux_->Keys({"Down"});
  EXPECT_EQ(wait_highlight(1), 1);  // and back to the first
  tmux_->Keys({"5"});
  EXPECT_EQ(wait_highlight(5), 5);
  tmux_->Keys({"7", "Enter"});  // Instructions, left at once: back to a fresh menu
  ASSERT_TRUE(tmux_->WaitForText("More (Y/n)?")) << tmux_->Dump();
  tmux_->Keys({"n"});
  EXPECT_EQ(wait_highlight(1), 1) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: MAIN"));
  QuitFromMenu();
}

TEST_F(MainMenuJourney, ShellRunsAndExitComesBackToTheMenu) {
  StartToMenu();
  tmux_->Keys({"6", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(1, "Type 'EXIT' to return to Program")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"), "000");
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
  tmux_->Run("echo inside-the-shell; cd /");
  ASSERT_TRUE(tmux_->WaitForText("inside-the-shell")) << tmux_->Dump();
  tmux_->Run("exit");
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[0], "                          >>  R E E L - B O X  <<");
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");
  QuitFromMenu();
}

TEST_F(MainMenuJourney, ADataFileNamedOnTheCommandLineIsInUseOrRefusedOnTheFirstScreen) {
  std::filesystem::create_directory(dir_ / "films");
  std::ofstream(dir_ / "films" / "FILMS.DAT", std::ios::binary)
      << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
  auto start_with = [&](const std::string& named) {
    tmux_->Run("/bin/sh -c '\"" + ProgramPath() + "\" " + named + "; echo status=$?'");
    ASSERT_TRUE(tmux_->WaitForText("Press Any key...")) << tmux_->Dump();
    tmux_->Keys({"Space"});
  };
  start_with("films/FILMS.DAT");
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[2].substr(0, 24), "Current file: FILMS.DAT ");
  tmux_->Keys({"2", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
  tmux_->Keys({"Enter", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Alien")) << tmux_->Dump();
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();

  // A file that is not there: told on the first screen, and not made.
  tmux_->Run("clear");
  start_with("NOSUCH.DAT");
  ASSERT_TRUE(tmux_->WaitForRow(11, "Error! Path not found")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[2].substr(0, 25), "Current file: NOSUCH.DAT ");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[2].substr(0, 25), "Current file: VIDEO1.DAT ");
  QuitFromMenu();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NOSUCH.DAT"));
}

TEST_F(MainMenuJourney, QuitThroughTheExitScreen) {
  StartToMenu();
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
