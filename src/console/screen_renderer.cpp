#include "console/screen_renderer.hpp"

#include "console/cp437.hpp"

namespace reelbox {
namespace {

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

}  // namespace

std::string SgrFor(std::uint8_t attr) {
  const int fore = AttrFore(attr);
  std::string out = "\x1b[0;";
  if (AttrBlink(attr)) out += "5;";
  AppendNumber(out, (fore >= 8 ? 90 : 30) + kAnsiOfPc[fore & 7]);
  out += ';';
  AppendNumber(out, 40 + kAnsiOfPc[AttrBack(attr)]);
  out += 'm';
  return out;
}

void ScreenRenderer::MoveTo(int row, int column, const CellGrid& cells, std::string& out) {
  if (row_ == row && column_ == column) return;
  // A short hop along the row is cheaper written over than jumped: the cells in between
  // are unchanged and already in the colours the terminal is set to.
  if (row_ == row && column_ > 0 && column > column_ && column - column_ <= 4) {
    bool cheap = true;
    for (int c = column_; c < column; ++c) {
      if (cells[CellIndex(row, c)].attr != sgr_attr_) cheap = false;
    }
    if (cheap) {
      for (int c = column_; c < column; ++c) out += Cp437Glyph(cells[CellIndex(row, c)].ch);
      column_ = column;
      return;
    }
  }
  AppendCursorPosition(out, row, column);
  row_ = row;
  column_ = column;
}

void ScreenRenderer::Render(const CellGrid& cells, CursorState cursor, std::string& out) {
  if (!valid_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    sgr_attr_ = -1;
    row_ = column_ = 1;
  }
  bool hidden_for_drawing = false;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const std::size_t i = CellIndex(r, c);
      const Cell cell = cells[i];
      if (valid_ && front_[i] == cell) continue;
      if (cursor_shown_ != 0 && !hidden_for_drawing) {
        out += "\x1b[?25l";  // no cursor flickering across the screen while cells change
        hidden_for_drawing = true;
        cursor_shown_ = 0;
      }
      MoveTo(r, c, cells, out);
      if (cell.attr != sgr_attr_) {
        out += SgrFor(cell.attr);
        sgr_attr_ = cell.attr;
      }
      out += Cp437Glyph(cell.ch);
      front_[i] = cell;
      if (c == kScreenColumns) {
        row_ = column_ = 0;  // terminals differ on where the cursor stays after column 80
      } else {
        column_ = c + 1;
      }
    }
  }
  valid_ = true;

  if (cursor.visible) {
    const int column = cursor.column > kScreenColumns ? kScreenColumns : cursor.column;
    if (row_ != cursor.row || column_ != column) {
      AppendCursorPosition(out, cursor.row, column);
      row_ = cursor.row;
      column_ = column;
    }
    if (cursor_shown_ != 1) {
      out += "\x1b[?25h";
      cursor_shown_ = 1;
    }
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
}

}  // namespace reelbox
