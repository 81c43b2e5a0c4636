// The renderer reaches a changed cell a few cells further along the row by writing the cells
// in between over again, cheaper than a cursor move, but only where each of them would show
// exactly as it does: in the colours in force, and in the character set in force. Any other
// cell in between is jumped, never rewritten in another cell's colours or set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_renderer.hpp"

namespace reelbox {
namespace {

/// A cell of row 3.
struct At {
  int column;
  Cell cell;
};

/// What the renderer sends for `changes`, on a screen of grey blanks that holds `before`
/// and that the terminal already shows.
std::string Update(const RenderOptions& options, const std::vector<At>& before,
                   const std::vector<At>& changes) {
  CellGrid grid;
  grid.fill(Cell{' ', 0x07});
  for (const At& at : before) grid[CellIndex(3, at.column)] = at.cell;
  ScreenRenderer renderer(options);
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  for (const At& at : changes) grid[CellIndex(3, at.column)] = at.cell;
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  return out;
}

TEST(RendererHops, OnlyCellsThatShowAsTheyAreAreWrittenOver) {
  const RenderOptions utf8{};
  const RenderOptions ascii{.glyphs = GlyphSet::kAsciiLineDrawing};
  const RenderOptions no_colours{.colours = false};
  const Cell a{'a', 0x07};
  const Cell b{'b', 0x07};
  const Cell double_line{205, 0x07};  // ═, in the line-drawing set where ASCII is drawn
  const Cell single_line{196, 0x07};  // ─
  struct Case {
    const char* name;
    const RenderOptions& options;
    std::vector<At> before;   // what the row held already, besides grey blanks
    std::vector<At> changes;  // the cells changed
    std::string sent;
  };
  const Case cases[] = {
      {"blanks in the colours in force: written over",
       utf8,
       {},
       {{10, a}, {13, b}},
       "\x1b[3;10Ha  b"},
      {"four cells between: written over", utf8, {}, {{10, a}, {15, b}}, "\x1b[3;10Ha    b"},
      {"five cells between: jumped", utf8, {}, {{10, a}, {16, b}}, "\x1b[3;10Ha\x1b[3;16Hb"},
      {"a cell of other colours between: jumped",
       utf8,
       {{11, Cell{'x', 0x1F}}},
       {{10, a}, {13, b}},
       "\x1b[3;10Ha\x1b[3;13Hb"},
      {"a full block between, a blank in reverse video: jumped",
       utf8,
       {{11, Cell{219, 0x07}}},
       {{10, a}, {13, b}},
       "\x1b[3;10Ha\x1b[3;13Hb"},
      {"a line of the line-drawing set between letters in ASCII: jumped",
       ascii,
       {{11, single_line}},
       {{10, a}, {13, b}},
       "\x1b[3;10Ha\x1b[3;13Hb"},
      {"a letter between lines, the line-drawing set in force: jumped",
       ascii,
       {{11, Cell{'x', 0x07}}, {12, single_line}},
       {{10, double_line}, {13, double_line}},
       "\x1b[3;10H\x1b(0q\x1b[3;13Hq"},
      {"lines between lines, the line-drawing set in force: written over",
       ascii,
       {{11, single_line}, {12, single_line}},
       {{10, double_line}, {13, double_line}},
       "\x1b[3;10H\x1b(0qqqq"},
      {"without colours, a cell of other colours that looks the same: written over",
       no_colours,
       {{11, Cell{'x', 0x01}}},
       {{10, a}, {13, b}},
       "\x1b[3;10Hax b"},
      {"without colours, a cell in reverse video between: jumped",
       no_colours,
       {{11, Cell{'x', 0x70}}},
       {{10, a}, {13, b}},
       "\x1b[3;10Ha\x1b[3;13Hb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Update(c.options, c.before, c.changes), c.sent);
  }
}

}  // namespace
}  // namespace reelbox
