// The pictures' own rules, on small made-up pictures: reading them, where cells stand, the
// search for stripes, and the palette held against tmux's colour numbers.
#include "tests/x_terminal/window_shot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/x_terminal/palette_match.hpp"

namespace reelbox::xterminal {
namespace {

/// A picture of `columns` x `rows` cells of 3 x 4 pixels, each cell wholly in its colour of
/// `colours` (row by row).
std::string CellsPpm(int columns, int rows, const std::vector<Rgb>& colours) {
  const int width = columns * 3;
  const int height = rows * 4;
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb colour = colours[static_cast<std::size_t>(y / 4 * columns + x / 3)];
      ppm += static_cast<char>(colour >> 16);
      ppm += static_cast<char>(colour >> 8 & 0xFF);
      ppm += static_cast<char>(colour & 0xFF);
    }
  }
  return ppm;
}

/// The same picture with pixel (x, y) in `colour`.
std::string WithPixel(std::string ppm, int columns, int x, int y, Rgb colour) {
  const std::size_t header = ppm.find("255\n") + 4;
  const std::size_t at = header + static_cast<std::size_t>((y * columns * 3 + x) * 3);
  ppm[at] = static_cast<char>(colour >> 16);
  ppm[at + 1] = static_cast<char>(colour >> 8 & 0xFF);
  ppm[at + 2] = static_cast<char>(colour & 0xFF);
  return ppm;
}

TEST(WindowShot, ReadsPicturesOfEightAndSixteenBitsASample) {
  const std::string eight =
      "P6\n# a comment\n2 1\n255\n" + std::string("\x10\x20\x30\xff\x00\x01", 6);
  const std::string sixteen =
      "P6\n2 1\n65535\n" + std::string("\x10\x99\x20\x99\x30\x99\xff\xff\x00\x00\x01\x00", 12);
  for (const std::string& ppm : {eight, sixteen}) {
    const std::optional<WindowShot> shot = WindowShot::FromPpm(ppm);
    ASSERT_TRUE(shot.has_value()) << ppm;
    EXPECT_EQ(shot->Width(), 2);
    EXPECT_EQ(shot->At(0, 0), 0x102030u);
    EXPECT_EQ(shot->At(1, 0), 0xff0001u);
  }
  EXPECT_FALSE(WindowShot::FromPpm("P6\n2 1\n255\n\x10").has_value());  // cut short
  EXPECT_FALSE(WindowShot::FromPpm("P3\n1 1\n255\n1 2 3\n").has_value());
}

TEST(CellGeometry, CellsOfAWindowWithABorder) {
  const CellGeometry xterm = CellGeometry::Of(724, 479, 80, 25);  // 9 x 19 cells, 2 around
  EXPECT_EQ(xterm.cell_width, 9);
  EXPECT_EQ(xterm.cell_height, 19);
  EXPECT_EQ(xterm.left, 2);
  EXPECT_EQ(xterm.top, 2);
}

TEST(WindowShot, AStripeOfOnePixelRowIsFound) {
  const Rgb black = 0x000000, cyan = 0x00cdcd;
  const std::string solid = CellsPpm(2, 2, {cyan, black, cyan, black});
  const CellGeometry cells = CellGeometry::Of(6, 8, 2, 2);
  const CellBlock right{1, 2, 2, 2};
  EXPECT_EQ(WindowShot::FromPpm(solid)->FirstStripe(cells, right, black), "");
  // One pixel of the top row of the lower right cell in cyan.
  const std::string striped = WithPixel(solid, 2, 4, 4, cyan);
  const std::string found = WindowShot::FromPpm(striped)->FirstStripe(cells, right, black);
  EXPECT_NE(found.find("pixel row 4 (pixel row 0 of screen row 2)"), std::string::npos) << found;
  EXPECT_NE(found.find("#00cdcd"), std::string::npos) << found;
}

TEST(Palette, OneColourForEachNumberAndOneNumberForEachColour) {
  const Rgb blue = 0x0000ee, grey = 0xe5e5e5;
  struct Case {
    const char* name;
    std::vector<int> numbers;  // tmux's background of each of three cells
    std::vector<Rgb> colours;  // what the picture shows
    bool holds;
  };
  const Case cases[] = {
      {"the same colour for the same number", {4, 4, 7}, {blue, blue, grey}, true},
      {"two colours for one number", {4, 4, 7}, {blue, grey, grey}, false},
      {"one colour for two numbers", {4, 7, 7}, {blue, blue, blue}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneScreen pane;
    pane.cells.resize(1, std::vector<journey::PaneCell>(3));
    for (std::size_t i = 0; i < 3; ++i) pane.cells[0][i].back = c.numbers[i];
    const std::optional<WindowShot> shot = WindowShot::FromPpm(CellsPpm(3, 1, c.colours));
    Palette palette;
    std::string why;
    EXPECT_EQ(palette.Holds(*shot, pane, why), c.holds) << why;
    EXPECT_EQ(palette.Knows(4), c.holds);  // learnt only from a screen that holds
  }

  // What was learnt holds for the next screen: grey is 7's, and a blank in reverse video is
  // filled with its foreground.
  PaneScreen first;
  first.cells.resize(1, std::vector<journey::PaneCell>(2));
  first.cells[0][0].back = 4;
  first.cells[0][1].back = 7;
  Palette palette;
  std::string why;
  ASSERT_TRUE(palette.Holds(*WindowShot::FromPpm(CellsPpm(2, 1, {blue, grey})), first, why));
  PaneScreen next = first;
  next.cells[0][0] = journey::PaneCell{.fore = 7, .back = 4, .reverse = true};
  EXPECT_FALSE(palette.Holds(*WindowShot::FromPpm(CellsPpm(2, 1, {blue, grey})), next, why));
  EXPECT_TRUE(palette.Holds(*WindowShot::FromPpm(CellsPpm(2, 1, {grey, grey})), next, why)) << why;
}

}  // namespace
}  // namespace reelbox::xterminal
