#pragma once

// The screen of a terminal window held against the same screen in tmux: every cell in the
// colour it has there, as far as the window's picture shows it.
#include <map>
#include <string>
#include <vector>

#include "tests/journey/tmux_session.hpp"
#include "tests/x_terminal/window_shot.hpp"

namespace reelbox::xterminal {

/// The screen of a tmux pane: its cells, and the cursor when it shows.
struct PaneScreen {
  std::vector<std::vector<journey::PaneCell>> cells;
  bool cursor_shown = false;
  int cursor_row = 0;  // 1-based
  int cursor_column = 0;
};

/// The pane's screen as it stands now.
PaneScreen CapturePane(const journey::TmuxSession& tmux);

/// The colour that fills most of a cell as tmux shows it (the foreground of a blank in
/// reverse video): a colour number 0..15, or -1 for the terminal's own background.
int FillColour(const journey::PaneCell& cell);

/// The colours of the terminal's palette as one window shows them, learnt from screens that
/// tmux shows too: each colour number of tmux stands for one colour of the window, and two
/// numbers never for the same one.
class Palette {
 public:
  /// Whether the picture shows every cell of `pane` in the colour its number stands for.
  /// Cells of half blocks and shades (two colours a cell), of glyphs that cover most of their
  /// cell, and the cursor's are left out. Numbers met for the first time are learnt when the
  /// whole screen holds; otherwise `why` tells the first cell that does not.
  bool Holds(const WindowShot& shot, const PaneScreen& pane, std::string& why);
  /// The window's colour for a number of tmux, when it has been learnt.
  bool Knows(int number) const { return colours_.count(number) != 0; }
  Rgb Colour(int number) const { return colours_.at(number); }

 private:
  std::map<int, Rgb> colours_;
};

/// The first cell that tmux shows as a blank in reverse video (a full block) and that the
/// picture does not show wholly in its colour, pixel row by pixel row, told; empty when every
/// one is solid. For a picture that `palette` holds.
std::string FirstUnevenBlock(const WindowShot& shot, const PaneScreen& pane,
                             const Palette& palette);

}  // namespace reelbox::xterminal
