// Journeys with the mouse: SGR mouse reports sent to the program in its tmux pane.
#include <gtest/gtest.h>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

class MouseJourney : public Journey {};

TEST_F(MouseJourney, MenuAndQuitBoxAnsweredByClicks) {
  StartToMenu();
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");  // reporting is on
  tmux_->Click(17, 30);                                                     // "8  - QUIT"
  ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: QUIT"));
  tmux_->Click(14, 45);  // "[N]o"
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[2].find("Current mode: MAIN") != std::string::npos &&
           rows[16].find("8  - QUIT") != std::string::npos;
  })) << tmux_->Dump();
  tmux_->Click(17, 30);
  ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack();
}

TEST_F(MouseJourney, ClickOnYesEnds) {
  StartToMenu();
  tmux_->Keys({"8", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
  tmux_->Click(14, 31);  // "[Y]es"
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack();
}

}  // namespace
}  // namespace reelbox::journey
