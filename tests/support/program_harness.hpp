#pragma once

#include <filesystem>
#include <string>

#include "app/main_frame.hpp"
#include "console/headless.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"
#include "support/temp_dir.hpp"

namespace reelbox::testing {

/// The program on the scripted console, in a fresh temporary working directory, with a
/// fresh program-wide state and the data file the activities work through. The script must
/// be played out: when the harness goes (or at `Finish`), the test fails on a scripted step
/// never reached or a key left unread.
struct ProgramHarness {
  TempWorkDir dir;
  ScriptedConsole h;
  ProgramState state;
  DataFile file;

  /// Says that the test leaves scripted keys unread on purpose.
  void LeavesKeysOnPurpose() { h.LeavesKeysOnPurpose(); }
  /// Ends the scripted run now and checks what it left.
  void Finish() { h.Finish(); }

  Console& console() { return h.console; }
  /// What the main loop does before it calls an activity: the frame, the mode label in the
  /// header and the colours 7 on 0.
  void EnterActivity(const char* mode_tag);
  HeadlessTerminal& terminal() { return h.terminal; }
  /// The page the console shows (what the terminal shows at the next wait).
  const CellGrid& Visible() const { return h.console.PageCells(h.console.VisiblePage()); }
  /// The visible page as fixture text.
  std::string Screen(int first = 1, int last = kScreenRows) const;
  /// The message of the message box open on the visible page, and its colours.
  BoxMessage Message() const { return MessageOn(Visible()); }
  /// Scripts the answer to a message box: when the program waits in it, its message is noted
  /// in `seen`; then Enter.
  void AnswerMessage(BoxMessage& seen) {
    terminal().Then([this, &seen] { seen = Message(); }).Press(keys::kEnter);
  }
};

}  // namespace reelbox::testing
