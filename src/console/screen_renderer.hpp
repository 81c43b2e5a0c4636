#pragma once

#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace reelbox {

/// The SGR sequence that sets a PC colour attribute (PC colour numbers run in a different
/// order from the terminal's: PC 1 is blue, 4 red, 6 brown).
std::string SgrFor(std::uint8_t attr);

/// Keeps what the terminal shows and turns a new screen into the bytes that bring the
/// terminal there: only changed cells, each drawn as its code page 437 glyph in UTF-8.
/// Pure: the caller writes the bytes.
class ScreenRenderer {
 public:
  /// Forgets what the terminal shows; the next render clears and repaints everything.
  void Invalidate() { valid_ = false; }

  /// Appends to `out` the bytes that make the terminal show `cells` and `cursor`.
  void Render(const CellGrid& cells, CursorState cursor, std::string& out);

 private:
  void MoveTo(int row, int column, const CellGrid& cells, std::string& out);

  CellGrid front_{};
  bool valid_ = false;
  int sgr_attr_ = -1;  // the attribute the terminal's SGR state holds; -1 unknown
  int row_ = 0;        // where the terminal's cursor stands; 0 unknown
  int column_ = 0;
  int cursor_shown_ = -1;  // 1 shown, 0 hidden, -1 unknown
};

}  // namespace reelbox
