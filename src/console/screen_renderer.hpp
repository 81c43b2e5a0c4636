#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.hpp"

namespace reelbox {

/// Appends to `out` the sequence that moves the terminal's cursor to `row` and `column` of the
/// window, both counted from 1.
void AppendCursorPosition(std::string& out, int row, int column);

/// The SGR sequence that sets a colour attribute (the screen's colour numbers run in another
/// order than the terminal's: the screen's 1 is blue, 4 red, 6 brown).
std::string SgrFor(std::uint8_t attr);

/// The glyphs a terminal shows.
enum class GlyphSet : std::uint8_t {
  kUtf8,              // every code page 437 glyph, in UTF-8
  kAsciiLineDrawing,  // ASCII, with the terminal's line-drawing set for frames and blocks
};

/// For each code page 437 byte, the byte of its glyph in a terminal's own character set of one
/// byte a character (ISO 8859-1, KOI8-R, ...), or 0 where that set lacks the glyph.
using CharsetBytes = std::array<std::uint8_t, 256>;

/// How a terminal is drawn on.
struct RenderOptions {
  GlyphSet glyphs = GlyphSet::kUtf8;
  bool colours = true;  // SGR colours; without them, reverse video and bold (`MonochromeLook`)
  /// With `kAsciiLineDrawing`: the glyphs that the terminal's own character set holds, sent
  /// as its bytes; the others get their ASCII or line-drawing stand-ins (all 0: every one).
  CharsetBytes charset{};
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

/// How a cell of a colour attribute shows on a terminal without colours.
struct MonochromeLook {
  bool reverse = false;
  bool bold = false;
  bool blink = false;
  bool blank = false;  // the glyph does not show: drawn in the colour of its background
  friend bool operator==(MonochromeLook, MonochromeLook) = default;
};

/// The rule for a terminal without colours. A light background (green, cyan, brown, grey)
/// shows in reverse video, a dark one (black, blue, red, magenta) as normal text; a bright
/// foreground (bright blue to white) shows bold; blinking stays; a glyph in the colour of
/// its own background shows as a blank. A `filled` cell (a full block, a cell wholly in its
/// foreground colour) shows as a blank whose background is that foreground colour.
MonochromeLook MonochromeLookOf(std::uint8_t attr, bool filled);

/// Keeps what the terminal shows and turns a new screen into the bytes that bring the
/// terminal there: only changed cells, each drawn as its code page 437 glyph in UTF-8 (or, as
/// the options say, in the terminal's own character set where it holds the glyph and as
/// ASCII and line drawing elsewhere, with reverse video and bold for colours), a full block
/// as a blank in its colour (so it fills the cell whatever the font), with the screen's top
/// left cell at a given place of the window. Pure: the caller writes the bytes.
class ScreenRenderer {
 public:
  ScreenRenderer() : ScreenRenderer(RenderOptions{}) {}
  explicit ScreenRenderer(RenderOptions options);

  const RenderOptions& Options() const { return options_; }

  /// Forgets what the terminal shows; the next render clears and repaints everything.
  void Invalidate() { valid_ = false; }

  /// Puts the screen's top left cell `rows` rows down and `columns` columns right of the
  /// window's (the space around is blank); a change repaints everything.
  void SetOrigin(int rows, int columns);
  int OriginRow() const { return origin_row_; }
  int OriginColumn() const { return origin_column_; }

  /// Appends to `out` the bytes that make the terminal show `cells` and `cursor`.
  void Render(const CellGrid& cells, CursorState cursor, std::string& out);

 private:
  // A cell as this terminal draws it: its bytes, the SGR state they need (a number of the
  // renderer's own for each state) and whether they are from the line-drawing set.
  struct Drawn {
    std::string_view bytes;
    int sgr = 0;
    bool line_drawing = false;
  };

  // How the cells of an attribute, plain or filled (a full block), are drawn with these
  // options: the SGR state they need, and whether their glyph shows as a blank.
  struct Style {
    int sgr = 0;
    bool blank = false;
  };

  Drawn DrawnOf(Cell cell) const;
  bool InStyle(const Drawn& drawn) const;
  void Draw(const Drawn& drawn, std::string& out);
  void MoveTo(int row, int column, const CellGrid& cells, std::string& out);
  void AppendPosition(int row, int column, std::string& out) const;

  RenderOptions options_{};
  std::array<Style, 512> styles_{};  // two an attribute: plain, then filled
  CellGrid front_{};
  bool valid_ = false;
  int origin_row_ = 0;  // rows and columns of the window above and left of the screen
  int origin_column_ = 0;
  int sgr_ = -1;           // the SGR state the terminal holds; -1 unknown
  int line_drawing_ = -1;  // 1 while the line-drawing set is in force, 0 ASCII; -1 unknown
  int row_ = 0;            // where the terminal's cursor stands; 0 unknown
  int column_ = 0;
  int cursor_shown_ = -1;  // 1 shown, 0 hidden, -1 unknown
};

}  // namespace reelbox
