#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace reelbox {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

/// One character cell: a code page 437 byte and a colour attribute byte (bits 0-3
/// foreground, bits 4-6 background, bit 7 blink). The screen's 16 colours: 0 black, 1 blue,
/// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, and 8 to 15 their bright forms.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

/// The attribute byte for a foreground colour (0..15, or 16..31 blinking) and a background
/// colour (0..7; 8..15 show as that value less 8).
constexpr std::uint8_t MakeAttr(int fore, int back) {
  return static_cast<std::uint8_t>((fore & 0x0F) | ((back & 0x07) << 4) | ((fore & 0x10) << 3));
}
constexpr int AttrFore(std::uint8_t attr) { return attr & 0x0F; }
constexpr int AttrBack(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool AttrBlink(std::uint8_t attr) { return (attr & 0x80) != 0; }

/// The cells of one 25x80 screen, row by row.
using CellGrid = std::array<Cell, kScreenRows * kScreenColumns>;

/// The index of the cell at 1-based (row, column).
constexpr std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
}

/// Where the text cursor stands and whether it is shown.
struct CursorState {
  bool visible = false;
  int row = 1;
  int column = 1;  // 81 when the cursor stands past the end of the line
  friend bool operator==(CursorState, CursorState) = default;
};

/// The column at which a text of `length` characters stands centred on the 80-column
/// screen: (80 - length) / 2 in floating point, a half going to the even neighbour.
int CentreColumn(std::size_t length);

}  // namespace reelbox
