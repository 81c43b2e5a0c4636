// The console and its screen: the two text pages, writing on them, and bringing the
// terminal up to date.
#include <algorithm>
#include <stdexcept>

#include "console/console.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr milliseconds kFrameInterval{16};  // about 60 frames a second during long output

// A call outside the screen's pages, colours or rows is a fault of the program, never a
// failure of the platform that an activity's error trap could take for a file error.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

}  // namespace

Console::Console(Terminal& terminal, Clock& clock, PrinterPort& printer, ShellRunner& shell)
    : terminal_(terminal), clock_(clock), printer_(printer), shell_(shell) {
  for (Page& page : pages_) page.cells.fill(Cell{' ', 0x07});
  last_present_ = last_wait_ = last_pump_ = clock_.Now();
  printer_.SetWait(this);
}

Console::~Console() { printer_.SetWait(nullptr); }

void Console::SetPages(int active, int visible) {
  Require((active == 0 || active == 1) && (visible == 0 || visible == 1), "pages are 0 and 1");
  if (active == active_ && visible == visible_) return;
  if (visible != visible_) dirty_ = true;
  active_ = active;
  visible_ = visible;
  top_ = 1;
  bottom_ = 24;
}

void Console::CopyPage(int from, int to) {
  Require((from == 0 || from == 1) && (to == 0 || to == 1), "pages are 0 and 1");
  pages_[static_cast<std::size_t>(to)].cells = pages_[static_cast<std::size_t>(from)].cells;
  Touch(to);
}

void Console::SetColour(std::optional<int> fore, std::optional<int> back) {
  Require(!fore || (*fore >= 0 && *fore <= 31), "foreground colours are 0 to 31");
  Require(!back || (*back >= 0 && *back <= 15), "background colours are 0 to 15");
  if (fore) fore_ = *fore;
  if (back) back_ = *back;
  attr_ = MakeAttr(fore_, back_);
}

void Console::MoveCursor(std::optional<int> row, std::optional<int> column) {
  Require(!row || (*row >= 1 && *row <= kScreenRows), "rows are 1 to 25");
  Require(!column || (*column >= 1 && *column <= kScreenColumns), "columns are 1 to 80");
  Page& page = Active();
  if (row) page.row = *row;
  if (column) page.column = *column;
  Touch(active_);
}

void Console::SetCursor(bool visible, int /*first*/, int /*last*/) {
  if (visible != cursor_visible_) dirty_ = true;
  cursor_visible_ = visible;
}

int Console::CursorColumn() const { return Active().column; }

int Console::CursorRow() const { return Active().row; }

void Console::SetViewport(int top, int bottom) {
  Require(top >= 1 && top <= bottom && bottom <= kScreenRows,
          "a viewport lies within rows 1 to 25");
  top_ = top;
  bottom_ = bottom;
  Active().row = top;
  Active().column = 1;
  Touch(active_);
}

void Console::ResetViewport() { SetViewport(1, kScreenRows); }

void Console::ClearViewport() {
  Page& page = Active();
  std::fill(
      page.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(top_, 1)),
      page.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(bottom_, kScreenColumns) + 1),
      Cell{' ', attr_});
  page.row = top_;
  page.column = 1;
  Touch(active_);
}

void Console::ScrollViewport(Page& page) {
  auto first = page.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(top_, 1));
  auto last_row = page.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(bottom_, 1));
  std::copy(first + kScreenColumns, last_row + kScreenColumns, first);
  std::fill(last_row, last_row + kScreenColumns, Cell{' ', attr_});
  ++scrolls_;
}

void Console::LineEnd(Page& page) {
  page.column = 1;
  if (page.row == bottom_) {
    ScrollViewport(page);
  } else if (page.row < kScreenRows) {
    ++page.row;
  }
  // On row 25 below the viewport the cursor stays on that row.
}

void Console::WriteText(std::string_view text) {
  if (text.empty()) return;
  Page& page = Active();
  const int room = kScreenColumns - page.column + 1;
  if (static_cast<int>(text.size()) > room && page.column > 1) LineEnd(page);
  while (!text.empty()) {
    if (page.column > kScreenColumns) LineEnd(page);
    // What fits the rest of the row goes in at once.
    const std::size_t run =
        std::min(text.size(), static_cast<std::size_t>(kScreenColumns - page.column + 1));
    Cell* cell = &page.cells[CellIndex(page.row, page.column)];
    for (std::size_t i = 0; i < run; ++i) cell[i] = Cell{static_cast<std::uint8_t>(text[i]), attr_};
    page.column += static_cast<int>(run);
    text.remove_prefix(run);
  }
  Touch(active_);
  if (dirty_) MaybePresent(clock_.Now());
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd(Active());
  Touch(active_);
}

void Console::NextZone() {
  Page& page = Active();
  if (page.column > kScreenColumns) LineEnd(page);
  const int next = NextZoneColumn(page.column);
  if (next == 0) {
    LineEnd(page);
  } else {
    while (page.column < next) {
      page.cells[CellIndex(page.row, page.column)] = Cell{' ', attr_};
      ++page.column;
    }
  }
  Touch(active_);
}

Cell Console::CellAt(int page, int row, int column) const {
  return PageCells(page)[CellIndex(row, column)];
}

void Console::Present() {
  if (!dirty_) return;
  const Page& shown = pages_[static_cast<std::size_t>(visible_)];
  terminal_.Show(shown.cells, CursorState{cursor_visible_, shown.row, shown.column});
  dirty_ = false;
  last_present_ = clock_.Now();
}

void Console::MaybePresent(nanoseconds now) {
  // Only output that has gone on for a frame since the program last waited is shown while
  // it is being drawn; a screen drawn in one go appears whole, without flicker.
  if (dirty_ && now - std::max(last_present_, last_wait_) >= kFrameInterval) Present();
}

}  // namespace reelbox
