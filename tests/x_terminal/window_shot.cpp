#include "tests/x_terminal/window_shot.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace reelbox::xterminal {
namespace {

/// The next number of a PPM header at `at`, past blanks and comments; -1 when there is none.
int HeaderNumber(const std::string& bytes, std::size_t& at) {
  for (;;) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    break;
  }
  int value = -1;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    value = (value < 0 ? 0 : value * 10) + (bytes[at] - '0');
    if (value > 1 << 20) return -1;
    ++at;
  }
  return value;
}

}  // namespace

std::string RgbText(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}

CellGeometry CellGeometry::Of(int width, int height, int columns, int rows) {
  CellGeometry g;
  g.columns = columns;
  g.rows = rows;
  if (columns <= 0 || rows <= 0) return g;
  g.cell_width = width / columns;
  g.cell_height = height / rows;
  g.left = (width - g.cell_width * columns) / 2;
  g.top = (height - g.cell_height * rows) / 2;
  return g;
}

std::optional<WindowShot> WindowShot::FromPpm(const std::string& bytes) {
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  std::size_t at = 2;
  const int width = HeaderNumber(bytes, at);
  const int height = HeaderNumber(bytes, at);
  const int maximum = HeaderNumber(bytes, at);
  if (width <= 0 || height <= 0 || maximum <= 0 || maximum > 65535 || at >= bytes.size())
    return std::nullopt;
  ++at;  // the one blank after the header
  const std::size_t sample = maximum > 255 ? 2 : 1;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bytes.size() - at < count * 3 * sample) return std::nullopt;
  WindowShot shot;
  shot.width_ = width;
  shot.height_ = height;
  shot.pixels_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    Rgb colour = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // The high byte of a sample of 16 bits.
      const auto byte = static_cast<unsigned char>(bytes[at + (i * 3 + k) * sample]);
      colour = colour << 8 | byte;
    }
    shot.pixels_[i] = colour;
  }
  return shot;
}

std::string WindowShot::Ppm() const {
  std::string out = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
  out.reserve(out.size() + pixels_.size() * 3);
  for (const Rgb colour : pixels_) {
    out += static_cast<char>(colour >> 16 & 0xFF);
    out += static_cast<char>(colour >> 8 & 0xFF);
    out += static_cast<char>(colour & 0xFF);
  }
  return out;
}

WindowShot::Dominant WindowShot::CellColour(const CellGeometry& cells, int row, int column) const {
  std::map<Rgb, int> counts;
  const int x0 = cells.left + (column - 1) * cells.cell_width;
  const int y0 = cells.top + (row - 1) * cells.cell_height;
  for (int y = y0; y < y0 + cells.cell_height && y < height_; ++y) {
    for (int x = x0; x < x0 + cells.cell_width && x < width_; ++x) ++counts[At(x, y)];
  }
  Dominant dominant;
  int total = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    total += count;
    if (count > most) {
      most = count;
      dominant.colour = colour;
    }
  }
  dominant.share = total == 0 ? 0 : static_cast<double>(most) / total;
  return dominant;
}

bool WindowShot::HasInk(const CellGeometry& cells, int row, int column) const {
  // A glyph may reach a pixel or two into the cells beside it: only the middle of the cell
  // counts, where every glyph but a blank leaves something.
  const Rgb ground = CellColour(cells, row, column).colour;
  const int margin = cells.cell_width / 4;
  const int x0 = cells.left + (column - 1) * cells.cell_width;
  const int y0 = cells.top + (row - 1) * cells.cell_height;
  for (int y = y0; y < y0 + cells.cell_height && y < height_; ++y) {
    for (int x = x0 + margin; x < x0 + cells.cell_width - margin && x < width_; ++x) {
      if (At(x, y) != ground) return true;
    }
  }
  return false;
}

std::string WindowShot::FirstStripe(const CellGeometry& cells, CellBlock block, Rgb colour) const {
  const int x0 = cells.left + (block.left - 1) * cells.cell_width;
  const int x1 = cells.left + block.right * cells.cell_width;
  const int y0 = cells.top + (block.top - 1) * cells.cell_height;
  const int y1 = cells.top + block.bottom * cells.cell_height;
  for (int y = y0; y < y1; ++y) {
    int other = 0;
    int first = -1;
    for (int x = x0; x < x1; ++x) {
      if (At(x, y) == colour) continue;
      ++other;
      if (first < 0) first = x;
    }
    if (other == 0) continue;
    const int cell_row = (y - cells.top) / cells.cell_height + 1;
    return "pixel row " + std::to_string(y) + " (pixel row " +
           std::to_string((y - cells.top) % cells.cell_height) + " of screen row " +
           std::to_string(cell_row) + "): " + std::to_string(other) + " of " +
           std::to_string(x1 - x0) + " pixels are not " + RgbText(colour) + ", the first " +
           RgbText(At(first, y)) + " at x " + std::to_string(first);
  }
  return {};
}

std::string WindowShot::FirstDifference(const WindowShot& other, const CellGeometry& cells,
                                        CellBlock skipped) const {
  if (other.width_ != width_ || other.height_ != height_) {
    return "the pictures are " + std::to_string(width_) + " x " + std::to_string(height_) +
           " and " + std::to_string(other.width_) + " x " + std::to_string(other.height_);
  }
  for (int r = 1; r <= cells.rows; ++r) {
    for (int c = 1; c <= cells.columns; ++c) {
      if (r >= skipped.top && r <= skipped.bottom && c >= skipped.left && c <= skipped.right) {
        continue;
      }
      const Rgb mine = CellColour(cells, r, c).colour;
      const Rgb theirs = other.CellColour(cells, r, c).colour;
      const bool ink = HasInk(cells, r, c);
      if (mine == theirs && ink == other.HasInk(cells, r, c)) continue;
      return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " + RgbText(mine) +
             (ink ? " with a glyph" : "") + " and " + RgbText(theirs) +
             (ink ? "" : " with a glyph");
    }
  }
  return {};
}

}  // namespace reelbox::xterminal
