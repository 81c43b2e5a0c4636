#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/journey/tmux_session.hpp"

namespace reelbox::journey {

/// A journey: the real program in a tmux pane, in a fresh temporary directory.
class Journey : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Starts the program from the shell and waits for the title screen.
  void Start(const std::vector<std::string>& environment = {});
  /// Presses a key on the title screen and waits for the main menu.
  void StartToMenu(const std::vector<std::string>& environment = {});
  /// Chooses QUIT, waits for the exit screen and for the shell afterwards.
  void QuitFromMenu();
  /// The program has ended and the pane is a plain shell again: normal screen, cursor
  /// shown, line wrapping on, no mouse reporting.
  void ExpectTerminalGivenBack(int status = 0);

  std::filesystem::path dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

}  // namespace reelbox::journey
