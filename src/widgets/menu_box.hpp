#pragma once

#include <string>
#include <vector>

#include "console/console.hpp"

namespace reelbox {

/// A menu as `MenuBox` shows it.
struct Menu {
  /// The row of item 1; item k stands on row first_row + k - 1.
  int first_row = 10;
  /// The text of the title panel.
  std::string title{};
  /// The highlighted item's colours; the title is written in `highlight_fore` too.
  int highlight_fore = 15;
  int highlight_back = 1;
  /// The item captions, 1 to 13 of them.
  std::vector<std::string> items{};
};

/// The program's menu: a framed, numbered list of the items with a title panel and a shadow,
/// drawn on page 1 over a copy of the screen. The highlight moves with Up and Down
/// (wrapping), a digit or the pointer; Enter or releasing the left button closes it. Gives
/// the item highlighted then, or 0 for none; page 0 is shown again, unchanged.
int MenuBox(Console& con, const Menu& menu);

}  // namespace reelbox
