#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tests/journey/tmux_session.hpp"

namespace reelbox::journey {

/// A text blank-padded to a field's 60 characters.
std::string Padded(const std::string& text);
/// A record's 360 bytes as the data file holds it.
std::string SlotBytes(const std::vector<std::string>& fields);
/// The bytes of a file (empty when it is missing).
using testing::FileBytes;
/// Whether the process whose number a file holds has ended (gone, or ended and waiting to be
/// reaped by whoever inherited it), looking for up to two seconds; false when the file holds
/// no number.
bool ProcessEnded(const std::filesystem::path& pid_file);

/// A journey: the real program in a tmux pane, in a fresh temporary directory.
class Journey : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Starts the program from the shell and waits for the title screen. Run through a shell
  /// of its own, a status line follows the program's end; run directly, it is the shell's
  /// own job (as for a user who suspends it and brings it back).
  void Start(const std::vector<std::string>& environment = {}, bool directly = false);
  /// Presses a key on the title screen and waits for the main menu.
  void StartToMenu(const std::vector<std::string>& environment = {}, bool directly = false);
  /// Chooses QUIT, waits for the exit screen and for the shell afterwards (with the status
  /// line, unless `status` is -1).
  void QuitFromMenu(int status = 0);
  /// A stand-in print spooler `lp` that runs the shell commands `body`, with a stand-in
  /// `lpstat` that runs `lpstat` (by default one that knows of no printer, so that a print
  /// server this machine may run stays out of the journey); gives the PATH setting for
  /// `Start` that puts them first.
  std::string StandInSpooler(const std::string& body, const std::string& lpstat = "exit 1");
  /// The program has ended and the pane is a plain shell again: normal screen, cursor
  /// shown, line wrapping on, no mouse reporting. A status of -1 is not looked for.
  void ExpectTerminalGivenBack(int status = 0);

  std::optional<testing::TempDir> temp_;
  std::filesystem::path dir_;  // the temporary directory the program starts in
  std::unique_ptr<TmuxSession> tmux_;
};

}  // namespace reelbox::journey
