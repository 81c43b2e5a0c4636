#include "console/screen_renderer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace reelbox {
namespace {

// Removes our own escape sequences (ESC [ parameters final) from terminal output.
std::string WithoutEscapeSequences(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      continue;
    }
    out += bytes[i];
  }
  return out;
}

CellGrid Filled(Cell cell) {
  CellGrid grid;
  grid.fill(cell);
  return grid;
}

TEST(ScreenRenderer, EveryByteIsDrawnWithoutControlBytes) {
  CellGrid grid = Filled(Cell{' ', 0x07});
  for (int b = 0; b < 256; ++b) {
    grid[static_cast<std::size_t>(b)] =
        Cell{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b)};
  }
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{true, 25, 80}, out);
  for (char c : WithoutEscapeSequences(out)) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << static_cast<int>(u);
  }
}

TEST(ScreenRenderer, UnchangedScreenSendsNothing) {
  const CellGrid grid = Filled(Cell{'x', 0x1F});
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "");
}

TEST(ScreenRenderer, OneCellChangeSendsAShortUpdate) {
  CellGrid grid = Filled(Cell{' ', 0x17});
  ScreenRenderer renderer;
  std::string full;
  renderer.Render(grid, CursorState{}, full);
  grid[CellIndex(12, 40)] = Cell{205, 0x4E};
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[12;40H" + SgrFor(0x4E) + "\xE2\x95\x90");
  EXPECT_LT(out.size(), 30u);
  EXPECT_GT(full.size(), 2000u);
}

TEST(ScreenRenderer, ShortGapsAreWrittenOverInsteadOfJumped) {
  CellGrid grid = Filled(Cell{' ', 0x07});
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  grid[CellIndex(3, 10)].ch = 'a';
  grid[CellIndex(3, 12)].ch = 'b';
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[3;10Ha b");  // the colours are still set from the first render
}

TEST(ScreenRenderer, CursorShownAndHidden) {
  const CellGrid grid = Filled(Cell{' ', 0x07});
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{false, 1, 1}, out);
  out.clear();
  renderer.Render(grid, CursorState{true, 5, 17}, out);
  EXPECT_EQ(out, "\x1b[5;17H\x1b[?25h");
  out.clear();
  renderer.Render(grid, CursorState{true, 5, 81}, out);  // past the end of the line
  EXPECT_EQ(out, "\x1b[5;80H");
  out.clear();
  renderer.Render(grid, CursorState{false, 5, 81}, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

TEST(ScreenRenderer, InvalidateRepaintsEverything) {
  const CellGrid grid = Filled(Cell{'z', 0x07});
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  renderer.Invalidate();
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'z'), kScreenRows * kScreenColumns);
}

TEST(ColourMapping, PcColoursBecomeSgrColours) {
  struct Case {
    int fore;
    int back;
    const char* sgr;
  };
  const Case cases[] = {
      {0, 0, "\x1b[0;30;40m"},    {1, 0, "\x1b[0;34;40m"},    {2, 0, "\x1b[0;32;40m"},
      {3, 0, "\x1b[0;36;40m"},    {4, 0, "\x1b[0;31;40m"},    {5, 0, "\x1b[0;35;40m"},
      {6, 0, "\x1b[0;33;40m"},    {7, 0, "\x1b[0;37;40m"},    {8, 0, "\x1b[0;90;40m"},
      {9, 0, "\x1b[0;94;40m"},    {12, 0, "\x1b[0;91;40m"},   {14, 0, "\x1b[0;93;40m"},
      {15, 0, "\x1b[0;97;40m"},   {13, 1, "\x1b[0;95;44m"},   {1, 7, "\x1b[0;34;47m"},
      {15, 4, "\x1b[0;97;41m"},   {0, 6, "\x1b[0;30;43m"},    {0, 3, "\x1b[0;30;46m"},
      {16, 7, "\x1b[0;5;30;47m"}, {28, 0, "\x1b[0;5;91;40m"}, {7, 8, "\x1b[0;37;40m"},
      {7, 12, "\x1b[0;37;41m"},  // backgrounds 8..15 less 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fore) + " on " + std::to_string(c.back));
    EXPECT_EQ(SgrFor(MakeAttr(c.fore, c.back)), c.sgr);
  }
}

}  // namespace
}  // namespace reelbox
