#include "console/console.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits.h>
#include <stdexcept>

#include "console/platform_error.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr milliseconds kFrameInterval{16};   // about 60 frames a second during long output
constexpr milliseconds kTrapCheckInterval{5};
constexpr milliseconds kKeyWaitSlice{500};
constexpr std::size_t kLongestLine = 255;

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

Console::~Console() {
  printer_.SetWait(nullptr);
}

// --- Screen ---------------------------------------------------------------------------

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
  std::fill(page.cells.begin() + static_cast<std::ptrdiff_t>(CellIndex(top_, 1)),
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
    const std::size_t run = std::min(text.size(), static_cast<std::size_t>(kScreenColumns - page.column + 1));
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

// --- Input ----------------------------------------------------------------------------

void Console::Pump(milliseconds wait) {
  if (wait.count() > 0) Present();
  arrived_.clear();
  terminal_.ReadInput(wait, arrived_);
  last_pump_ = clock_.Now();
  if (wait.count() > 0) last_wait_ = last_pump_;
  for (const InputEvent& event : arrived_) {
    if (event.kind == InputEvent::Kind::kRefused) {
      terminal_.Bell();
    } else if (event.kind == InputEvent::Kind::kMouse) {
      mouse_.push_back(event.mouse);
      ++activity_;
    } else if (trap_armed_ && event.key == trap_key_) {
      ++trap_pending_;
    } else {
      keys_.push_back(event.key);
      ++activity_;
    }
  }
}

void Console::ServeTrap() {
  while (trap_armed_ && trap_pending_ > 0 && !in_trap_) {
    --trap_pending_;
    // Whatever the handler draws (a message box over the screen the user sees), the code it
    // interrupted finds the pages, the page shown, the viewport, the cursor, the colours and
    // the pointer shown or hidden exactly as it left them, an open question included.
    const ScreenState interrupted = SaveScreenState();
    struct Guard {
      Console& console;
      const ScreenState& state;
      ~Guard() {
        console.in_trap_ = false;
        console.RestoreScreenState(state);
      }
    } guard{*this, interrupted};
    in_trap_ = true;
    // The handler starts on page 0, both written and shown, holding what was on display.
    if (visible_ != 0) pages_[0] = pages_[static_cast<std::size_t>(visible_)];
    active_ = visible_ = 0;
    auto handler = trap_handler_;  // the handler may disarm the trap while it runs
    handler();
  }
}

Console::ScreenState Console::SaveScreenState() const {
  return ScreenState{pages_, active_, visible_,        top_,          bottom_,
                     fore_,  back_,   cursor_visible_, pointer_shown_};
}

void Console::RestoreScreenState(const ScreenState& saved) {
  pages_ = saved.pages;
  active_ = saved.active;
  visible_ = saved.visible;
  top_ = saved.top;
  bottom_ = saved.bottom;
  SetColour(saved.fore, saved.back);
  cursor_visible_ = saved.cursor_visible;
  pointer_shown_ = saved.pointer_shown;
  dirty_ = true;
}

void Console::ApplyMouse(const MouseEvent& event) {
  pointer_.column = event.column;
  pointer_.row = event.row;
  const bool down = event.action == MouseEvent::Action::kPress;
  switch (event.action) {
    case MouseEvent::Action::kPress:
    case MouseEvent::Action::kRelease:
      if (event.button == MouseEvent::Button::kLeft) pointer_.left = down;
      if (event.button == MouseEvent::Button::kRight) pointer_.right = down;
      if (event.button == MouseEvent::Button::kNone) pointer_.left = pointer_.right = false;
      break;
    case MouseEvent::Action::kMove:
      break;
  }
}

void Console::TakeMouseEvents() {
  while (!mouse_.empty()) {
    ApplyMouse(mouse_.front());
    mouse_.pop_front();
    ++activity_;
  }
}

std::optional<Key> Console::TakeKey(bool leave_mouse_events) {
  // A loop that reads the pointer takes its changes one by one itself; anyone else has
  // them all taken in at once.
  if (!leave_mouse_events) TakeMouseEvents();
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  ++activity_;
  return key;
}

std::optional<Key> Console::PollKey() {
  const bool watched = mouse_watched_;
  mouse_watched_ = false;
  idle_pointer_looks_ = 0;
  Present();
  ServeTrap();
  std::optional<Key> key = TakeKey(watched);
  if (!key && !(watched && MouseEventWaiting())) {
    Pump(kPollSlice);
    ServeTrap();
    key = TakeKey(watched);
  }
  return key;
}

std::optional<Key> Console::WaitForKey() {
  Present();
  for (;;) {
    ServeTrap();
    if (auto key = TakeKey(false)) return key;
    Pump(kKeyWaitSlice);
  }
}

Key Console::WaitKey() {
  mouse_watched_ = false;
  return *WaitForKey();
}

void Console::Pause(double seconds) {
  mouse_watched_ = false;
  const nanoseconds deadline =
      clock_.Now() + std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(seconds));
  for (;;) {
    ServeTrap();
    TakeMouseEvents();
    if (!keys_.empty()) return;
    const nanoseconds now = clock_.Now();
    if (now >= deadline) return;
    const auto left = std::chrono::ceil<milliseconds>(deadline - now);
    Pump(std::min(left, kKeyWaitSlice));
  }
}

void Console::Delay(milliseconds duration) {
  Present();
  terminal_.Sleep(duration);
  last_wait_ = clock_.Now();
}

std::string Console::ReadLine(std::string_view prompt) {
  mouse_watched_ = false;
  WriteText(prompt);
  struct Position {
    int row;
    int column;
  };
  std::string line;
  std::vector<Position> echoed;  // where each typed character stands
  const bool was_visible = cursor_visible_;
  SetCursor(true);

  auto erase_last = [&] {
    Page& page = Active();
    const Position at = echoed.back();
    echoed.pop_back();
    line.pop_back();
    if (at.row >= top_) {
      page.cells[CellIndex(at.row, at.column)] = Cell{' ', attr_};
      page.row = at.row;
      page.column = at.column;
    } else {
      // The character has scrolled out of the viewport: nothing of it is left to blank.
      page.row = top_;
      page.column = 1;
    }
    Touch(active_);
  };

  for (;;) {
    const Key key = *WaitForKey();
    if (key.IsExtended()) continue;
    if (key == keys::kEnter) break;
    if (key == keys::kEsc) {
      while (!line.empty()) erase_last();
      continue;
    }
    if (key == keys::kBackspace) {
      if (!line.empty()) erase_last();
      continue;
    }
    if (!key.IsCharacter() || line.size() >= kLongestLine) {
      Beep();
      continue;
    }
    Page& page = Active();
    // A full row goes on on the next one; on the viewport's last row that scrolls, and the
    // characters typed so far move up with their rows.
    const std::uint64_t scrolls_before = scrolls_;
    if (page.column > kScreenColumns) LineEnd(page);
    for (Position& p : echoed) p.row -= static_cast<int>(scrolls_ - scrolls_before);
    echoed.push_back({page.row, page.column});
    const char typed = static_cast<char>(key.Character());
    WriteText(std::string_view(&typed, 1));  // one character fits the rest of the row
    line += typed;
  }
  SetCursor(was_visible);
  WriteLine();
  return line;
}

void Console::ArmKeyTrap(Key key, std::function<void()> handler) {
  trap_armed_ = true;
  trap_key_ = key;
  trap_handler_ = std::move(handler);
  // A press already waiting in the input is the trap's from now on.
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (*it == key) {
      ++trap_pending_;
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}

void Console::DisarmKeyTrap() {
  trap_armed_ = false;
  trap_handler_ = nullptr;
  trap_pending_ = 0;
}

void Console::ServiceKeyTrap() {
  // One look at the clock serves both the frame and the trap: a scan calls this per record.
  const nanoseconds now = clock_.Now();
  MaybePresent(now);
  if (!trap_armed_) return;
  if (now - last_pump_ >= kTrapCheckInterval) Pump(milliseconds{0});
  ServeTrap();
}

bool Console::PointerPresent() {
  if (!pointer_present_) pointer_present_ = terminal_.ReportsMouse();
  return *pointer_present_;
}

void Console::MouseShow() {
  if (PointerPresent()) pointer_shown_ = true;
}

void Console::MouseHide() {
  if (PointerPresent()) pointer_shown_ = false;
}

PointerStatus Console::MouseStatus() {
  // Without a pointer nothing is read: its buttons are never down.
  if (!PointerPresent()) return PointerStatus{pointer_.row, pointer_.column, false, false};
  return ReadPointer();
}

PointerStatus Console::ReadPointer() {
  mouse_watched_ = true;
  ServeTrap();
  if (!MouseEventWaiting()) Pump(milliseconds{0});
  // Nothing has happened since the last look: wait a slice instead of spinning. A waiting
  // key holds that off once, for the caller to read it; a loop that only looks at the
  // pointer (a button held down blocks the keyboard) waits all the same.
  if (!MouseEventWaiting() && activity_ == activity_seen_by_pointer_) {
    if (keys_.empty() || idle_pointer_looks_ > 0) Pump(kPollSlice);
    ++idle_pointer_looks_;
  } else {
    idle_pointer_looks_ = 0;
  }
  ServeTrap();
  // One look takes in either a run of movements or a single button change, so every press,
  // every release and the places in between are seen.
  bool moved = false;
  while (MouseEventWaiting()) {
    const MouseEvent event = mouse_.front();
    const bool move = event.action == MouseEvent::Action::kMove;
    if (moved && !move) break;
    mouse_.pop_front();
    ++activity_;
    ApplyMouse(event);
    if (!move) break;
    moved = true;
  }
  activity_seen_by_pointer_ = activity_;
  return pointer_;
}

// --- Sound and time ---------------------------------------------------------------------

void Console::Beep() {
  Present();
  terminal_.Bell();
}

void Console::Tone(double hertz, double ticks) {
  const auto duration = milliseconds(static_cast<long>(std::lround(ticks * 1000.0 / 18.2)));
  Present();
  terminal_.Tone(hertz, duration);
  Delay(duration);
}

std::string Console::DateText() const {
  const std::tm t = clock_.LocalTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string Console::TimeText() const {
  const std::tm t = clock_.LocalTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// --- Printer ----------------------------------------------------------------------------

/// Ends the printer's wait notice when a call of the printer port returns, however it returns.
struct Console::PrinterCall {
  Console& con;
  ~PrinterCall() { con.PrinterWaitEnded(); }
};

bool Console::GoOn(nanoseconds waited) {
  if (waited >= kPrinterNoticeAfter && !printer_notice_saved_) {
    static constexpr std::string_view kNotice = " Waiting for the printer...  [Esc] to cancel";
    printer_notice_page_ = visible_;
    Cell* row = &pages_[static_cast<std::size_t>(visible_)].cells[CellIndex(kScreenRows, 1)];
    printer_notice_saved_.emplace();
    std::copy(row, row + kScreenColumns, printer_notice_saved_->begin());
    const std::uint8_t status_colours = MakeAttr(0, 7);
    std::fill(row, row + kScreenColumns, Cell{' ', status_colours});
    for (std::size_t i = 0; i < kNotice.size(); ++i) {
      row[i] = Cell{static_cast<std::uint8_t>(kNotice[i]), status_colours};
    }
    dirty_ = true;
    Present();
  }
  // Input is taken in without waiting; the wait itself is the spooler's.
  const std::size_t before = keys_.size();
  Pump(milliseconds{0});
  if (!printer_notice_saved_) return true;
  // An Esc pressed while the notice stands cancels the job; other keys wait for the program
  // and an F10 for the key trap.
  const auto esc =
      std::find(keys_.begin() + static_cast<std::ptrdiff_t>(before), keys_.end(), keys::kEsc);
  if (esc == keys_.end()) return true;
  keys_.erase(esc);
  return false;
}

void Console::PrinterWaitEnded() {
  if (!printer_notice_saved_) return;
  Cell* row =
      &pages_[static_cast<std::size_t>(printer_notice_page_)].cells[CellIndex(kScreenRows, 1)];
  std::copy(printer_notice_saved_->begin(), printer_notice_saved_->end(), row);
  printer_notice_saved_.reset();
  Touch(printer_notice_page_);
}

void Console::SetPrinterDevice(const std::string& name) {
  PrinterEndJob();
  printer_device_ = name;
}

void Console::PrinterFail() {
  // The job cannot go on; what was printed is handed on all the same.
  const PrinterCall call{*this};
  printer_open_ = false;
  try {
    printer_.Close();
  } catch (const PlatformError&) {
  }
}

void Console::PrinterOpen() {
  if (printer_open_) return;
  printer_.Open(printer_device_);
  printer_open_ = true;
  printer_format_.Reset();
}

void Console::PrinterEmit(std::string_view text) {
  PrinterOpen();
  const PrinterCall call{*this};
  try {
    printer_.Write(text);
  } catch (const PlatformError&) {
    PrinterFail();
    throw;
  }
}

void Console::PrinterWrite(std::string_view text) {
  if (text.empty()) return;
  PrinterOpen();
  PrinterEmit(printer_format_.Write(text));
}

void Console::PrinterWriteData(std::string_view text) {
  if (text.empty()) return;
  PrinterOpen();
  PrinterEmit(printer_format_.WriteData(text));
}

void Console::PrinterWriteLine(std::string_view text) {
  PrinterOpen();
  PrinterEmit(printer_format_.WriteLine(text));
}

void Console::PrinterNextZone() {
  PrinterOpen();
  PrinterEmit(printer_format_.NextZone());
}

void Console::PrinterFlush() {
  if (!printer_open_) return;
  const PrinterCall call{*this};
  try {
    printer_.Flush();
  } catch (const PlatformError&) {
    PrinterFail();
    throw;
  }
}

void Console::PrinterEndJob() {
  if (!printer_open_) return;
  const PrinterCall call{*this};
  printer_open_ = false;
  printer_.Close();
}

// --- Shell and directories ----------------------------------------------------------------

void Console::RunCommandShell() {
  dirty_ = true;
  Present();
  terminal_.Suspend();
  try {
    shell_.Run();
  } catch (...) {
    terminal_.Resume();
    dirty_ = true;
    throw;
  }
  terminal_.Resume();
  dirty_ = true;
  Present();
}

std::string Console::CurrentDirectory() const {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) ThrowErrno(errno, "current directory");
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

void Console::ChangeDrive(std::string_view /*drive*/) {}

void Console::ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) ThrowErrno(errno, path);
}

}  // namespace reelbox
