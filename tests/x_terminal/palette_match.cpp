#include "tests/x_terminal/palette_match.hpp"

#include <cstdio>
#include <set>

namespace reelbox::xterminal {
namespace {

/// Glyphs that paint two colours in one cell, so that neither fills most of it.
const std::set<std::string> kTwoColourGlyphs = {
    "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90",  // half blocks
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93",                  // shades
};

/// A cell's fill needs more than half of its pixels: less is a glyph that covers its cell.
constexpr double kFillShare = 0.5;

}  // namespace

PaneScreen CapturePane(const journey::TmuxSession& tmux) {
  PaneScreen screen;
  screen.cells = tmux.Cells();
  const std::string cursor = tmux.Format("#{cursor_flag} #{cursor_y} #{cursor_x}");
  int flag = 0, y = 0, x = 0;
  if (std::sscanf(cursor.c_str(), "%d %d %d", &flag, &y, &x) == 3) {
    screen.cursor_shown = flag == 1;
    screen.cursor_row = y + 1;
    screen.cursor_column = x + 1;
  }
  return screen;
}

int FillColour(const journey::PaneCell& cell) {
  // A blank in reverse video is filled with its foreground, as is a full block's glyph.
  const bool block = cell.glyph == "\xE2\x96\x88";
  return cell.reverse != block ? cell.fore : cell.back;
}

bool Palette::Holds(const WindowShot& shot, const PaneScreen& pane, std::string& why) {
  const int rows = static_cast<int>(pane.cells.size());
  const int columns = rows == 0 ? 0 : static_cast<int>(pane.cells[0].size());
  const CellGeometry cells = CellGeometry::Of(shot.Width(), shot.Height(), columns, rows);
  std::map<int, Rgb> learnt = colours_;
  std::map<Rgb, int> numbers;
  for (const auto& [number, colour] : learnt) numbers[colour] = number;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const journey::PaneCell& cell =
          pane.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      if (kTwoColourGlyphs.count(cell.glyph) != 0) continue;
      if (pane.cursor_shown && r == pane.cursor_row && c == pane.cursor_column) continue;
      const WindowShot::Dominant seen = shot.CellColour(cells, r, c);
      if (seen.share <= kFillShare) continue;
      const int number = FillColour(cell);
      const auto known = learnt.find(number);
      const auto taken = numbers.find(seen.colour);
      const std::string where = "row " + std::to_string(r) + ", column " + std::to_string(c);
      if (known != learnt.end() && known->second != seen.colour) {
        why = where + " is " + RgbText(seen.colour) + ", where tmux shows colour " +
              std::to_string(number) + " (" + RgbText(known->second) + " in this window)";
        return false;
      }
      if (taken != numbers.end() && taken->second != number) {
        why = where + " is " + RgbText(seen.colour) + ", the window's colour " +
              std::to_string(taken->second) + ", where tmux shows colour " + std::to_string(number);
        return false;
      }
      learnt[number] = seen.colour;
      numbers[seen.colour] = number;
    }
  }
  colours_ = learnt;
  return true;
}

std::string FirstUnevenBlock(const WindowShot& shot, const PaneScreen& pane,
                             const Palette& palette) {
  const int rows = static_cast<int>(pane.cells.size());
  const int columns = rows == 0 ? 0 : static_cast<int>(pane.cells[0].size());
  const CellGeometry cells = CellGeometry::Of(shot.Width(), shot.Height(), columns, rows);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const journey::PaneCell& cell =
          pane.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      if (!cell.reverse || cell.glyph != " ") continue;
      if (pane.cursor_shown && r == pane.cursor_row && c == pane.cursor_column) continue;
      if (!palette.Knows(cell.fore)) continue;
      const std::string stripe = shot.FirstStripe(cells, {r, c, r, c}, palette.Colour(cell.fore));
      if (!stripe.empty()) {
        return "the block at row " + std::to_string(r) + ", column " + std::to_string(c) + ": " +
               stripe;
      }
    }
  }
  return {};
}

}  // namespace reelbox::xterminal
