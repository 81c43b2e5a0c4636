#include "tests/journey/journey.hpp"

#include <stdlib.h>

namespace reelbox::journey {

namespace fs = std::filesystem;

void Journey::SetUp() {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  std::string pattern = (fs::temp_directory_path() / "reelbox-journey-XXXXXX").string();
  dir_ = ::mkdtemp(pattern.data());
  tmux_ = std::make_unique<TmuxSession>(dir_);
}

void Journey::TearDown() {
  tmux_.reset();
  if (!dir_.empty()) fs::remove_all(dir_);
}

void Journey::Start(const std::vector<std::string>& environment) {
  std::string command;
  for (const std::string& e : environment) command += e + " ";
  // Through a shell of its own, so that the status line follows even when the interactive
  // shell has had the program stopped and continued.
  command += "/bin/sh -c '\"" + ProgramPath() + "\"; echo status=$?'";
  tmux_->Run(command);
  ASSERT_TRUE(tmux_->WaitForText("Press Any key...")) << tmux_->Dump();
}

void Journey::StartToMenu(const std::vector<std::string>& environment) {
  Start(environment);
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
}

void Journey::QuitFromMenu() {
  tmux_->Keys({"8", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack();
}

void Journey::ExpectTerminalGivenBack(int status) {
  ASSERT_TRUE(tmux_->WaitForText("status=" + std::to_string(status))) << tmux_->Dump();
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.rfind("journey$", 0) == 0 && row.find("status") == std::string::npos) return true;
    }
    return false;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux_->Format("#{wrap_flag}"), "1");
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
            "0000");
}

}  // namespace reelbox::journey
