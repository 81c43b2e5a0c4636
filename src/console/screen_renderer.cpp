#include "console/screen_renderer.hpp"

#include <array>

#include "text/cp437.hpp"

namespace reelbox {
namespace {

// The screen's colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown, grey) as
// the terminal's (ANSI) colour numbers.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Which of the screen's 16 colours look light: green, cyan, brown, grey and the bright ones
// but dark grey (those whose luminance is above about 38%). A terminal without colours shows
// a light background in reverse video.
constexpr bool kLight[16] = {false, false, true, true, false, false, true, true,
                             false, true,  true, true, true,  true,  true, true};

constexpr std::uint8_t kFullBlock = 219;

// The SGR numbers of the renderer: a colour attribute, plus kFilled when its foreground
// colour fills the cell (reverse video); or kMonochrome plus the flags of a monochrome look.
constexpr int kFilled = 0x100;
constexpr int kMonochrome = 0x200;
constexpr int kReverse = 1, kBold = 2, kBlink = 4;

void AppendNumber(std::string& out, int n) {
  if (n >= 10) AppendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

void AppendSgr(int sgr, std::string& out) {
  out += "\x1b[0";
  if (sgr & kMonochrome) {
    if (sgr & kBold) out += ";1";
    if (sgr & kBlink) out += ";5";
    if (sgr & kReverse) out += ";7";
    out += 'm';
    return;
  }
  const auto attr = static_cast<std::uint8_t>(sgr & 0xFF);
  const int fore = AttrFore(attr);
  out += ';';
  if (AttrBlink(attr)) out += "5;";
  if (sgr & kFilled) out += "7;";
  AppendNumber(out, (fore >= 8 ? 90 : 30) + kAnsiOfPc[fore & 7]);
  out += ';';
  AppendNumber(out, 40 + kAnsiOfPc[AttrBack(attr)]);
  out += 'm';
}

// The ASCII stand-ins of every byte, each one character long, to point into.
const std::array<AsciiGlyph, 256>& AsciiGlyphs() {
  static const auto table = [] {
    std::array<AsciiGlyph, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = Cp437AsciiGlyph(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table;
}

}  // namespace

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

std::string SgrFor(std::uint8_t attr) {
  std::string out;
  AppendSgr(attr, out);
  return out;
}

MonochromeLook MonochromeLookOf(std::uint8_t attr, bool filled) {
  const int fore = AttrFore(attr);
  const int back = AttrBack(attr);
  MonochromeLook look;
  look.blink = AttrBlink(attr);
  if (filled) {
    look.reverse = kLight[fore];
    look.blank = true;
    return look;
  }
  look.reverse = kLight[back];
  look.bold = fore >= 9;
  look.blank = fore == back;
  return look;
}

void ScreenRenderer::SetOrigin(int rows, int columns) {
  if (rows == origin_row_ && columns == origin_column_) return;
  origin_row_ = rows;
  origin_column_ = columns;
  valid_ = false;
}

ScreenRenderer::ScreenRenderer(RenderOptions options) : options_(options) {
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    const auto attr = static_cast<std::uint8_t>(i / 2);
    const bool filled = i % 2 == 1;
    Style& style = styles_[i];
    if (options_.colours) {
      // A full block is a blank in reverse video: the foreground fills the whole cell, where
      // line drawing has no block and where a font's block glyph is shorter than the cell.
      style.sgr = attr | (filled ? kFilled : 0);
      style.blank = filled;
      continue;
    }
    const MonochromeLook look = MonochromeLookOf(attr, filled);
    style.sgr = kMonochrome | (look.reverse ? kReverse : 0) | (look.bold ? kBold : 0) |
                (look.blink ? kBlink : 0);
    style.blank = look.blank;
  }
}

ScreenRenderer::Drawn ScreenRenderer::DrawnOf(Cell cell) const {
  const Style& style = styles_[std::size_t{cell.attr} * 2 + (cell.ch == kFullBlock ? 1 : 0)];
  Drawn drawn;
  drawn.sgr = style.sgr;
  if (style.blank) {
    drawn.bytes = " ";
  } else if (options_.glyphs == GlyphSet::kUtf8) {
    drawn.bytes = Cp437Glyph(cell.ch);
  } else if (options_.charset[cell.ch] != 0) {
    // The terminal's own set has the glyph.
    drawn.bytes = std::string_view(reinterpret_cast<const char*>(&options_.charset[cell.ch]), 1);
  } else {
    const AsciiGlyph& glyph = AsciiGlyphs()[cell.ch];
    drawn.bytes = std::string_view(&glyph.byte, 1);
    drawn.line_drawing = glyph.line_drawing;
  }
  return drawn;
}

bool ScreenRenderer::InStyle(const Drawn& drawn) const {
  return drawn.sgr == sgr_ && (drawn.line_drawing ? 1 : 0) == line_drawing_;
}

void ScreenRenderer::Draw(const Drawn& drawn, std::string& out) {
  if (drawn.sgr != sgr_) {
    AppendSgr(drawn.sgr, out);
    sgr_ = drawn.sgr;
  }
  if ((drawn.line_drawing ? 1 : 0) != line_drawing_) {
    out += drawn.line_drawing ? "\x1b(0" : "\x1b(B";
    line_drawing_ = drawn.line_drawing ? 1 : 0;
  }
  out += drawn.bytes;
}

void ScreenRenderer::AppendPosition(int row, int column, std::string& out) const {
  AppendCursorPosition(out, origin_row_ + row, origin_column_ + column);
}

void ScreenRenderer::MoveTo(int row, int column, const CellGrid& cells, std::string& out) {
  if (row_ == row && column_ == column) return;
  // A short hop along the row is cheaper written over than jumped: the cells in between
  // are unchanged and already in the style the terminal is set to.
  if (row_ == row && column_ > 0 && column > column_ && column - column_ <= 4) {
    bool cheap = true;
    for (int c = column_; c < column; ++c) {
      if (!InStyle(DrawnOf(cells[CellIndex(row, c)]))) cheap = false;
    }
    if (cheap) {
      for (int c = column_; c < column; ++c) out += DrawnOf(cells[CellIndex(row, c)]).bytes;
      column_ = column;
      return;
    }
  }
  AppendPosition(row, column, out);
  row_ = row;
  column_ = column;
}

void ScreenRenderer::Render(const CellGrid& cells, CursorState cursor, std::string& out) {
  if (!valid_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    sgr_ = -1;
    // UTF-8 glyphs are all of the terminal's own set, which is never switched.
    line_drawing_ = options_.glyphs == GlyphSet::kUtf8 ? 0 : -1;
    row_ = column_ = 0;
    if (origin_row_ == 0 && origin_column_ == 0) row_ = column_ = 1;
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
      Draw(DrawnOf(cell), out);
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
      AppendPosition(cursor.row, column, out);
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
