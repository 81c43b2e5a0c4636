#pragma once

// The program in a real X terminal beside the same program in tmux: the same keys and
// clicks go to both, tmux tells when a step is done, and the window's picture is held
// against tmux's screen cell by cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"
#include "tests/journey/journey.hpp"
#include "tests/x_terminal/palette_match.hpp"
#include "tests/x_terminal/x_session.hpp"

namespace reelbox::xterminal {

/// What tmux shows once a step is done.
using PaneReady = std::function<bool(const PaneScreen&)>;
/// What the window's picture shows once a step is done.
using ShotReady = std::function<bool(const WindowShot&)>;

/// tmux shows `text` somewhere.
PaneReady Shows(const std::string& text);
/// tmux shows `text` on row `row` (1-based).
PaneReady ShowsOnRow(int row, const std::string& text);

class XTerminalTest : public journey::Journey, public ::testing::WithParamInterface<TerminalKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// A file with the same bytes where both programs start.
  void PutFile(const std::string& name, const std::string& bytes);
  /// Starts the program in tmux and in the X terminal, and waits for the title screen in both.
  ::testing::AssertionResult StartBoth();
  /// Presses keys (by their X names) in both, then waits until tmux is `ready` and the window
  /// shows what tmux shows.
  ::testing::AssertionResult Keys(const std::vector<std::string>& names, const PaneReady& ready);
  /// Types text in both, and waits as `Keys` does.
  ::testing::AssertionResult Type(const std::string& text, const PaneReady& ready);
  /// Presses and releases the left button `times` times on a cell in both, and waits.
  ::testing::AssertionResult Click(int row, int column, int times, const PaneReady& ready);
  /// Waits up to 15 seconds for a picture of the window that is `ready`; the picture is
  /// kept, under `what`, for a failed test.
  ::testing::AssertionResult WaitForShot(const std::string& what, const ShotReady& ready);
  /// The last picture taken.
  const WindowShot& LastShot() const { return shots_.back().second; }
  /// The cells of the last picture, for a window of 80 x 25.
  CellGeometry Cells() const;

  /// SEARCH for every record, F10 on the first one (titled `title`) and Q, in both; holds
  /// that the program in the X terminal printed that record.
  ::testing::AssertionResult PrintFirstRecord(const std::string& title);
  /// What the program in the X terminal has printed, once `text` is in it past the first
  /// `from` bytes (up to 10 seconds).
  std::string XPrinted(const std::string& text, std::size_t from = 0) const;
  /// The exit status of the program in the X terminal, once it has ended (up to 10
  /// seconds); -1 when it did not.
  int XStatus() const;

  const TerminalKind& Kind() const { return GetParam(); }

  // Where each program starts, with the same files, at the same depth (the file dialog shows
  // the directories above); and beside each, what the test keeps out of the file dialog: the
  // run script, the stand-in spooler and what it printed, logs, the exit status.
  std::optional<testing::TempDir> x_temp_;
  std::optional<testing::TempDir> x_side_temp_;
  std::optional<testing::TempDir> twin_side_temp_;
  std::filesystem::path x_dir_;
  std::filesystem::path x_side_;
  std::filesystem::path twin_side_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<TerminalWindow> window_;
  Palette palette_;
  std::vector<std::pair<std::string, WindowShot>> shots_;

 private:
  ::testing::AssertionResult AfterStep(const std::string& step, const PaneReady& ready);
  /// Where the pictures of this test are kept when it fails.
  static std::filesystem::path ShotsDirectory();
  void KeepShots() const;
  void EndProgram() const;
};

/// The names of the tests for each terminal: the terminal's name.
std::string TerminalName(const ::testing::TestParamInfo<TerminalKind>& info);

}  // namespace reelbox::xterminal
