#pragma once

// Pictures of a terminal's window, and where the screen's cells stand on them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelbox::xterminal {

/// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
/// A colour as "#rrggbb".
std::string RgbText(Rgb colour);

/// Where the cells of a window of `columns` x `rows` cells stand on its picture: the cell's
/// size in pixels, and the corner of the first cell inside the border around them.
struct CellGeometry {
  int columns = 0;
  int rows = 0;
  int cell_width = 0;
  int cell_height = 0;
  int left = 0;
  int top = 0;

  /// The cells of a window of `width` x `height` pixels that shows `columns` x `rows` cells
  /// inside a border of the same width on every side.
  static CellGeometry Of(int width, int height, int columns, int rows);
};

/// A block of cells, rows and columns counted from 1, both ends included.
struct CellBlock {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

/// The picture of a window, as import (ImageMagick) takes it.
class WindowShot {
 public:
  /// Reads a binary PPM (P6) of 8 or 16 bits a sample; nothing when it is not one.
  static std::optional<WindowShot> FromPpm(const std::string& bytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  /// The picture as a binary PPM of 8 bits a sample.
  std::string Ppm() const;

  /// The colour that most pixels of a cell have, and the share of the cell it covers.
  struct Dominant {
    Rgb colour = 0;
    double share = 0;
  };
  Dominant CellColour(const CellGeometry& cells, int row, int column) const;
  /// Whether the middle of a cell shows anything but its dominant colour: a glyph in it.
  bool HasInk(const CellGeometry& cells, int row, int column) const;
  /// The first pixel row of `block` that is not wholly `colour`, told with where it is
  /// and what is in it; empty when every pixel of the block is `colour`.
  std::string FirstStripe(const CellGeometry& cells, CellBlock block, Rgb colour) const;
  /// The first cell that differs between two pictures of the same size, in the colour that
  /// fills it or in whether it shows a glyph (fonts may smooth a glyph a little differently
  /// each time), leaving out the cells of `skipped`, told; empty when none does.
  std::string FirstDifference(const WindowShot& other, const CellGeometry& cells,
                              CellBlock skipped) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace reelbox::xterminal
