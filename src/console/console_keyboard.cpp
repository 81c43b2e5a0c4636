// Input from the terminal, sorted into keys, pointer changes and presses of the trap's key,
// and the keyboard's reads and waits.
#include <algorithm>

#include "console/console.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::size_t kLongestLine = 255;
// A wait for input without a time limit: it ends when input arrives.
constexpr std::optional<milliseconds> kUntilInput = std::nullopt;

}  // namespace

void Console::Pump(std::optional<milliseconds> wait) {
  // Only a look that cannot wait leaves the screen as it is.
  const bool waits = !wait || wait->count() > 0;
  if (waits) Present();
  arrived_.clear();
  terminal_.ReadInput(wait, arrived_);
  last_pump_ = clock_.Now();
  if (waits) last_wait_ = last_pump_;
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
  Present();
  ServeTrap();
  std::optional<Key> key = TakeKey(watched);
  if (!key && !(watched && MouseEventWaiting())) {
    Pump(milliseconds{0});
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
    Pump(kUntilInput);
  }
}

Key Console::WaitKey() {
  mouse_watched_ = false;
  return *WaitForKey();
}

void Console::AwaitInput() {
  ServeTrap();
  if (activity_ != activity_at_await_) {
    // Something arrived or was taken since the loop's previous turn: it looks again first.
    activity_at_await_ = activity_;
    waiting_input_looked_at_ = false;
    return;
  }
  // Input is waiting that the loop's latest look left: one more look may take it (the loop
  // of a widget that a key trap's handler or an inner loop interrupted); a loop that leaves
  // it again does not read it now (a held button keeps the keyboard from it) and sleeps.
  if (InputWaiting() && !waiting_input_looked_at_) {
    waiting_input_looked_at_ = true;
    return;
  }
  Pump(kUntilInput);
  ServeTrap();
  activity_at_await_ = activity_;
  waiting_input_looked_at_ = false;
}

void Console::Pause(double seconds) {
  mouse_watched_ = false;
  const nanoseconds deadline = clock_.Now() + std::chrono::duration_cast<nanoseconds>(
                                                  std::chrono::duration<double>(seconds));
  for (;;) {
    ServeTrap();
    TakeMouseEvents();
    if (!keys_.empty()) return;
    const nanoseconds now = clock_.Now();
    if (now >= deadline) return;
    Pump(std::chrono::ceil<milliseconds>(deadline - now));
  }
}

void Console::Delay(milliseconds duration) {
  Present();
  terminal_.Sleep(duration);
  last_wait_ = clock_.Now();
}

void Console::DelayUnlessKeyWaiting(milliseconds duration) {
  Present();
  Pump(milliseconds{0});  // takes in what has come, without waiting
  if (keys_.empty()) terminal_.Sleep(duration);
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

}  // namespace reelbox
