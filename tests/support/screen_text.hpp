#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.hpp"

namespace reelbox::testing {

/// Rows `first`..`last` of a screen as text, each cell drawn as its glyph (character 0 as a
/// blank), trailing blanks removed, rows joined by line ends: the form of screen fixtures.
std::string ScreenText(const CellGrid& cells, int first = 1, int last = kScreenRows);

/// One row as its 80 glyphs, trailing blanks kept.
std::string RowText(const CellGrid& cells, int row);

/// `count` cells of `row` from `column` as the glyphs they show, blanks kept: a part of the
/// screen such as one control.
std::string CellsText(const CellGrid& cells, int row, int column, int count);

/// Rows `first`..`last` as colour letters: each cell's attribute looked up in `legend`,
/// '?' for an attribute the legend lacks; 80 letters a row, rows joined by line ends.
std::string ColourText(const CellGrid& cells, const std::map<std::uint8_t, char>& legend,
                       int first = 1, int last = kScreenRows);

/// The line of a message box on `row` as the program gave it (code page 437 bytes, outer
/// blanks kept): the cells between the box's frame in columns 20 and 60, without the
/// character-0 fill of the box around the centred text; nothing when no box stands there.
std::optional<std::string> BoxLine(const CellGrid& cells, int row);

/// The message of the message box open on a screen, and its colours.
struct BoxMessage {
  std::string text;
  std::uint8_t attr = 0;
};
/// The message of the box open on `cells`: its line on row 11 as `BoxLine` gives it, or, when
/// no box stands there, what row 11 shows; with the colours of column 30 of that row.
BoxMessage MessageOn(const CellGrid& cells);

/// The two lines of the message box open on `cells` that an error box uses, rows 11 and 12:
/// each as `BoxLine` gives it ("?" where no box stands), then each as the screen shows it.
std::vector<std::string> BoxRows(const CellGrid& cells);

/// Joins fixture rows with line ends.
std::string Rows(const std::vector<std::string>& rows);

}  // namespace reelbox::testing
