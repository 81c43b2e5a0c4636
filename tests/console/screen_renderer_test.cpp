#include "console/screen_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/terminal_bytes.hpp"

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
  EXPECT_EQ(out, "\x1b[12;40H\x1b[0;93;41m\xE2\x95\x90");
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

// --- Full blocks, terminals of ASCII and line drawing, terminals without colours, larger
// windows ---------------------------------------------------------------------------------

const RenderOptions kAscii{.glyphs = GlyphSet::kAsciiLineDrawing};
const RenderOptions kNoColours{.colours = false};
const RenderOptions kAsciiNoColours{.glyphs = GlyphSet::kAsciiLineDrawing, .colours = false};

/// The bytes of one cell changed on a screen of blinking blanks (a look no case has), less
/// the move to it.
std::string OneCell(const RenderOptions& options, Cell cell) {
  CellGrid grid = Filled(Cell{' ', 0x87});
  ScreenRenderer renderer(options);
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  grid[CellIndex(12, 40)] = cell;
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  const std::string move = "\x1b[12;40H";
  EXPECT_EQ(out.rfind(move, 0), 0u) << out;
  return out.substr(move.size());
}

TEST(FullBlocks, AFullBlockIsABlankInReverseVideoInItsColour) {
  // A font's block glyph can be shorter than the cell and leave stripes of the background
  // between rows; a blank in reverse video fills the cell in every font. The half blocks of
  // a button's shadow and the shades stay glyphs.
  struct Case {
    const char* name;
    int byte;
    int fore;
    int back;
    const char* utf8;   // the cell's colours and glyph on a terminal of UTF-8
    const char* ascii;  // ... of ASCII and line drawing
  };
  const Case cases[] = {
      {"a shadow on a box's face", 219, 0, 3, "\x1b[0;7;30;46m ", "\x1b[0;7;30;46m "},
      {"a bright block", 219, 15, 4, "\x1b[0;7;97;41m ", "\x1b[0;7;97;41m "},
      {"a raised button's face", 219, 8, 7, "\x1b[0;7;90;47m ", "\x1b[0;7;90;47m "},
      {"a blinking block", 219, 23, 1, "\x1b[0;5;7;37;44m ", "\x1b[0;5;7;37;44m "},
      {"the upper half of a button's shadow", 223, 8, 3, "\x1b[0;90;46m\xE2\x96\x80",
       "\x1b[0;90;46m\x1b(0a"},
      {"its lower half", 220, 8, 3, "\x1b[0;90;46m\xE2\x96\x84", "\x1b[0;90;46m\x1b(0a"},
      {"a dark shade", 178, 0, 7, "\x1b[0;30;47m\xE2\x96\x93", "\x1b[0;30;47m\x1b(0a"},
      {"a letter", 'A', 0, 3, "\x1b[0;30;46mA", "\x1b[0;30;46mA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cell cell{static_cast<std::uint8_t>(c.byte), MakeAttr(c.fore, c.back)};
    EXPECT_EQ(OneCell(RenderOptions{}, cell), c.utf8);
    EXPECT_EQ(OneCell(kAscii, cell), c.ascii);
  }
}

TEST(FullBlocks, TheReverseVideoOfABlockStaysInItsCell) {
  // A letter, a block and a letter in one colour: the letters after the block are drawn
  // without reverse video.
  const std::uint8_t white_on_blue = MakeAttr(15, 1);
  CellGrid grid = Filled(Cell{' ', white_on_blue});
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  grid[CellIndex(5, 10)] = Cell{'a', white_on_blue};
  grid[CellIndex(5, 11)] = Cell{219, white_on_blue};
  grid[CellIndex(5, 12)] = Cell{'b', white_on_blue};
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[5;10Ha\x1b[0;7;97;44m \x1b[0;97;44mb");

  // Letters changed on either side of the block: the block is jumped, never written over as
  // a blank in the letters' colours.
  grid[CellIndex(5, 10)].ch = 'c';
  grid[CellIndex(5, 12)].ch = 'd';
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[5;10Hc\x1b[5;12Hd");

  // Blocks side by side share one change of colours.
  for (int c = 20; c < 24; ++c) grid[CellIndex(6, c)] = Cell{219, MakeAttr(0, 1)};
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[6;20H\x1b[0;7;30;44m    ");
}

TEST(AsciiRendering, GlyphsBecomeAsciiAndTheLineDrawingSet) {
  struct Case {
    int byte;
    const char* bytes;  // after the cell's colours, on a screen of ASCII blanks
  };
  const Case cases[] = {
      {'A', "A"},       {'q', "q"},       {0, " "},         {179, "\x1b(0x"}, {186, "\x1b(0x"},
      {196, "\x1b(0q"}, {205, "\x1b(0q"}, {218, "\x1b(0l"}, {201, "\x1b(0l"}, {214, "\x1b(0l"},
      {191, "\x1b(0k"}, {187, "\x1b(0k"}, {183, "\x1b(0k"}, {192, "\x1b(0m"}, {200, "\x1b(0m"},
      {211, "\x1b(0m"}, {217, "\x1b(0j"}, {188, "\x1b(0j"}, {189, "\x1b(0j"}, {195, "\x1b(0t"},
      {199, "\x1b(0t"}, {204, "\x1b(0t"}, {180, "\x1b(0u"}, {182, "\x1b(0u"}, {185, "\x1b(0u"},
      {194, "\x1b(0w"}, {210, "\x1b(0w"}, {193, "\x1b(0v"}, {208, "\x1b(0v"}, {197, "\x1b(0n"},
      {206, "\x1b(0n"}, {176, "\x1b(0a"}, {177, "\x1b(0a"}, {178, "\x1b(0a"}, {220, "\x1b(0a"},
      {223, "\x1b(0a"}, {221, "\x1b(0a"}, {222, "\x1b(0a"}, {248, "\x1b(0f"}, {241, "\x1b(0g"},
      {243, "\x1b(0y"}, {242, "\x1b(0z"}, {227, "\x1b(0{"}, {156, "\x1b(0}"}, {250, "\x1b(0~"},
      {4, "\x1b(0`"},   {28, "\x1b(0m"},  {130, "e"},       {128, "C"},       {154, "U"},
      {164, "n"},       {225, "B"},       {24, "^"},        {25, "v"},        {26, ">"},
      {27, "<"},        {16, ">"},        {17, "<"},        {30, "^"},        {31, "v"},
      {21, "S"},        {20, "P"},        {127, "^"},       {247, "~"},       {255, " "},
      {254, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(OneCell(kAscii, Cell{static_cast<std::uint8_t>(c.byte), 0x4E}),
              "\x1b[0;93;41m" + std::string(c.bytes));
  }
  // A full block is a blank in reverse video: its foreground fills the cell.
  EXPECT_EQ(OneCell(kAscii, Cell{219, MakeAttr(0, 1)}), "\x1b[0;7;30;44m ");
  EXPECT_EQ(OneCell(kAscii, Cell{219, MakeAttr(15, 4)}), "\x1b[0;7;97;41m ");
}

TEST(AsciiRendering, NoByteAbove127AndTheCharacterSetSwitchedOnlyWhenItChanges) {
  CellGrid grid = Filled(Cell{' ', 0x07});
  for (int b = 0; b < 256; ++b) {
    grid[static_cast<std::size_t>(b)] =
        Cell{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b)};
  }
  for (const RenderOptions& options : {kAscii, kAsciiNoColours}) {
    SCOPED_TRACE(options.colours ? "colours" : "no colours");
    ScreenRenderer renderer(options);
    std::string out;
    renderer.Render(grid, CursorState{true, 25, 80}, out);
    for (char c : out) {
      const auto u = static_cast<unsigned char>(c);
      ASSERT_TRUE((u >= 0x20 && u < 0x7F) || u == 0x1b) << "byte " << static_cast<int>(u);
    }
  }

  // A frame: one switch into the line-drawing set and one out of it.
  CellGrid frame = Filled(Cell{' ', 0x07});
  const std::uint8_t row[] = {201, 205, 205, 187, 'A', 186};
  for (int c = 0; c < 6; ++c) frame[CellIndex(3, 10 + c)] = Cell{row[c], 0x07};
  ScreenRenderer renderer(kAscii);
  std::string out;
  renderer.Render(Filled(Cell{' ', 0x07}), CursorState{}, out);
  out.clear();
  renderer.Render(frame, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[3;10H\x1b(0lqqk\x1b(BA\x1b(0x");
}

TEST(AsciiRendering, ARepaintSaysWhichCharacterSetIsInForce) {
  // The size notice or a shell may have left the terminal in ASCII: after Invalidate the
  // renderer names the set again.
  CellGrid grid = Filled(Cell{196, 0x07});
  ScreenRenderer renderer(kAscii);
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  renderer.Invalidate();
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_NE(out.find("\x1b(0"), std::string::npos);
}

TEST(AsciiRendering, GlyphsTheTerminalsOwnSetHoldsGoInItsBytes) {
  // é and ½ as ISO 8859-1 has them, ═ as KOI8-R has it; a full block given a byte as well.
  RenderOptions options = kAscii;
  options.charset[0x82] = 0xE9;
  options.charset[0xAB] = 0xBD;
  options.charset[0xCD] = 0xA0;
  options.charset[0xDB] = 0xFE;
  RenderOptions monochrome = options;
  monochrome.colours = false;
  struct Case {
    const char* name;
    const RenderOptions& options;
    Cell cell;
    std::string bytes;  // after the move to the cell
  };
  const Case cases[] = {
      {"é", options, Cell{0x82, 0x4E}, "\x1b[0;93;41m\xE9"},
      {"½", options, Cell{0xAB, 0x4E}, "\x1b[0;93;41m\xBD"},
      {"═", options, Cell{0xCD, 0x4E}, "\x1b[0;93;41m\xA0"},
      {"─, which the set lacks, from the line-drawing set", options, Cell{0xC4, 0x4E},
       "\x1b[0;93;41m\x1b(0q"},
      {"α, which the set lacks, as its stand-in", options, Cell{0xE0, 0x4E}, "\x1b[0;93;41ma"},
      {"a full block stays a blank in reverse video", options, Cell{0xDB, MakeAttr(15, 4)},
       "\x1b[0;7;97;41m "},
      {"é without colours", monochrome, Cell{0x82, 0x07}, "\x1b[0m\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OneCell(c.options, c.cell), c.bytes);
  }

  // A row mixing them: the set's own bytes go with ASCII in force, never the line drawing.
  CellGrid row = Filled(Cell{' ', 0x07});
  const std::uint8_t glyphs[] = {201, 0xCD, 0x82, 'A', 0xC4, 187};
  for (int c = 0; c < 6; ++c) row[CellIndex(3, 10 + c)] = Cell{glyphs[c], 0x07};
  ScreenRenderer renderer(options);
  std::string out;
  renderer.Render(Filled(Cell{' ', 0x07}), CursorState{}, out);
  out.clear();
  renderer.Render(row, CursorState{}, out);
  EXPECT_EQ(out,
            "\x1b[3;10H\x1b(0l\x1b(B\xA0\xE9"
            "A\x1b(0qk");
}

TEST(MonochromeRendering, NoColourParameterIsEverSent) {
  for (const RenderOptions& options : {kNoColours, kAsciiNoColours}) {
    SCOPED_TRACE(options.glyphs == GlyphSet::kUtf8 ? "UTF-8" : "ASCII");
    CellGrid grid = Filled(Cell{' ', 0x07});
    for (int a = 0; a < 256; ++a) {
      grid[static_cast<std::size_t>(a) * 2] = Cell{'x', static_cast<std::uint8_t>(a)};
      grid[static_cast<std::size_t>(a) * 2 + 1] = Cell{219, static_cast<std::uint8_t>(a)};
    }
    ScreenRenderer renderer(options);
    std::string out;
    renderer.Render(grid, CursorState{}, out);
    for (int parameter : testing::SgrParameters(out)) {
      EXPECT_TRUE(parameter == 0 || parameter == 1 || parameter == 5 || parameter == 7)
          << "SGR parameter " << parameter;
    }
  }
}

TEST(MonochromeRendering, TheAttributeRule) {
  struct Case {
    const char* name;
    int fore;
    int back;
    bool filled;
    MonochromeLook look;
    const char* sgr;  // the colours sent before the glyph, and the glyph
  };
  const Case cases[] = {
      {"menu item, black on grey", 0, 7, false, {.reverse = true}, "\x1b[0;7mx"},
      {"menu highlight, white on blue", 15, 1, false, {.bold = true}, "\x1b[0;1mx"},
      {"status line, black on grey", 0, 7, false, {.reverse = true}, "\x1b[0;7mx"},
      {"grey on blue", 7, 1, false, {}, "\x1b[0mx"},
      {"yellow on red", 14, 4, false, {.bold = true}, "\x1b[0;1mx"},
      {"yellow on grey", 14, 7, false, {.reverse = true, .bold = true}, "\x1b[0;1;7mx"},
      {"black on cyan", 0, 3, false, {.reverse = true}, "\x1b[0;7mx"},
      {"grey on black", 7, 0, false, {}, "\x1b[0mx"},
      {"dark grey on black", 8, 0, false, {}, "\x1b[0mx"},
      {"bright blue on black", 9, 0, false, {.bold = true}, "\x1b[0;1mx"},
      {"green background", 0, 2, false, {.reverse = true}, "\x1b[0;7mx"},
      {"brown background", 15, 6, false, {.reverse = true, .bold = true}, "\x1b[0;1;7mx"},
      {"magenta background", 7, 5, false, {}, "\x1b[0mx"},
      {"blinking black on grey", 16, 7, false, {.reverse = true, .blink = true}, "\x1b[0;5;7mx"},
      {"blinking bright red", 28, 0, false, {.bold = true, .blink = true}, "\x1b[0;1;5mx"},
      {"text in its background's colour",
       7,
       7,
       false,
       {.reverse = true, .blank = true},
       "\x1b[0;7m "},
      {"black on black", 0, 0, false, {.blank = true}, "\x1b[0m "},
      {"background 8..15 less 8", 0, 15, false, {.reverse = true}, "\x1b[0;7mx"},
      {"a black block (a shadow)", 0, 1, true, {.blank = true}, "\x1b[0m "},
      {"a grey block", 7, 0, true, {.reverse = true, .blank = true}, "\x1b[0;7m "},
      {"a dark grey block (a raised button's face)", 8, 4, true, {.blank = true}, "\x1b[0m "},
      {"a white block", 15, 1, true, {.reverse = true, .blank = true}, "\x1b[0;7m "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t attr = MakeAttr(c.fore, c.back);
    EXPECT_EQ(MonochromeLookOf(attr, c.filled), c.look);
    for (const RenderOptions& options : {kNoColours, kAsciiNoColours}) {
      SCOPED_TRACE(options.glyphs == GlyphSet::kUtf8 ? "UTF-8" : "ASCII");
      EXPECT_EQ(OneCell(options, Cell{static_cast<std::uint8_t>(c.filled ? 219 : 'x'), attr}),
                c.sgr);
    }
  }
}

TEST(MonochromeRendering, ColoursThatLookTheSameSendNothingNew) {
  // Grey on blue and grey on black look alike without colours: a change between them sends
  // no SGR, and a short gap of them is written over.
  CellGrid grid = Filled(Cell{' ', MakeAttr(7, 1)});
  ScreenRenderer renderer(kNoColours);
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  grid[CellIndex(4, 10)] = Cell{'a', MakeAttr(7, 0)};
  grid[CellIndex(4, 12)] = Cell{'b', MakeAttr(7, 4)};
  out.clear();
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out, "\x1b[4;10Ha b");
}

TEST(CentredScreen, EveryPositionMovesByTheOrigin) {
  CellGrid grid = Filled(Cell{' ', 0x07});
  ScreenRenderer renderer;
  renderer.SetOrigin(7, 20);  // a window of 120 x 40
  std::string out;
  renderer.Render(grid, CursorState{}, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);   // the space around is cleared
  EXPECT_NE(out.find("\x1b[8;21H"), std::string::npos);  // the screen's first cell
  EXPECT_EQ(out.find("\x1b[1;1H"), std::string::npos);

  grid[CellIndex(1, 1)].ch = 'a';
  grid[CellIndex(25, 80)].ch = 'z';
  out.clear();
  renderer.Render(grid, CursorState{true, 5, 17}, out);
  EXPECT_EQ(out, "\x1b[8;21Ha\x1b[32;100Hz\x1b[12;37H\x1b[?25h");

  // A new origin (the window resized) repaints everything there.
  renderer.SetOrigin(2, 10);
  out.clear();
  renderer.Render(grid, CursorState{true, 5, 17}, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[2J\x1b[?25l\x1b[3;11H"), std::string::npos);  // the first cell
  EXPECT_NE(out.find("\x1b[7;27H"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenRows * kScreenColumns - 2);

  // The same origin again changes nothing.
  renderer.SetOrigin(2, 10);
  out.clear();
  renderer.Render(grid, CursorState{true, 5, 17}, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace reelbox
