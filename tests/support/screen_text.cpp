#include "support/screen_text.hpp"

#include "text/cp437.hpp"

namespace reelbox::testing {

std::string CellsText(const CellGrid& cells, int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count && c <= kScreenColumns; ++c)
    out += Cp437Glyph(cells[CellIndex(row, c)].ch);
  return out;
}

std::string RowText(const CellGrid& cells, int row) {
  return CellsText(cells, row, 1, kScreenColumns);
}

std::string ScreenText(const CellGrid& cells, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) {
    std::string row = RowText(cells, r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (r > first) out += '\n';
    out += row;
  }
  return out;
}

std::optional<std::string> BoxLine(const CellGrid& cells, int row) {
  constexpr std::uint8_t kFrame = 179;
  if (cells[CellIndex(row, 20)].ch != kFrame || cells[CellIndex(row, 60)].ch != kFrame) {
    return std::nullopt;
  }
  std::string inside;
  for (int c = 21; c <= 59; ++c) inside += static_cast<char>(cells[CellIndex(row, c)].ch);
  const std::size_t first = inside.find_first_not_of('\0');
  if (first == std::string::npos) return std::string();
  return inside.substr(first, inside.find_last_not_of('\0') - first + 1);
}

BoxMessage MessageOn(const CellGrid& cells) {
  constexpr int kMessageRow = 11;
  const std::optional<std::string> line = BoxLine(cells, kMessageRow);
  return {line ? *line : ScreenText(cells, kMessageRow, kMessageRow),
          cells[CellIndex(kMessageRow, 30)].attr};
}

std::vector<std::string> BoxRows(const CellGrid& cells) {
  return {BoxLine(cells, 11).value_or("?"), BoxLine(cells, 12).value_or("?"),
          ScreenText(cells, 11, 11), ScreenText(cells, 12, 12)};
}

std::string ColourText(const CellGrid& cells, const std::map<std::uint8_t, char>& legend, int first,
                       int last) {
  std::string out;
  for (int r = first; r <= last; ++r) {
    if (r > first) out += '\n';
    for (int c = 1; c <= kScreenColumns; ++c) {
      auto it = legend.find(cells[CellIndex(r, c)].attr);
      out += it == legend.end() ? '?' : it->second;
    }
  }
  return out;
}

std::string Rows(const std::vector<std::string>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += rows[i];
  }
  return out;
}

}  // namespace reelbox::testing
