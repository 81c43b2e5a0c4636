#include "console/headless.hpp"

#include <algorithm>
#include <sstream>
#include <utility>

#include "console/input_decoder.hpp"
#include "console/platform_error.hpp"
#include "text/cp437.hpp"

namespace reelbox {
namespace {

std::tm DefaultStart() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 23;
  t.tm_hour = 10;
  t.tm_min = 11;
  t.tm_sec = 12;
  t.tm_isdst = 0;
  return t;
}

std::string ScreenDump(const CellGrid& cells) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) out += Cp437Glyph(cells[CellIndex(r, c)].ch);
    out += '\n';
  }
  return out;
}

}  // namespace

VirtualClock::VirtualClock(std::tm start) : start_(start) {}

VirtualClock::VirtualClock() : VirtualClock(DefaultStart()) {}

std::tm VirtualClock::LocalTime() const {
  std::tm t = start_;
  t.tm_sec += static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now_).count());
  std::tm copy = t;
  ::timegm(&copy);  // normalises the fields without any time zone
  return copy;
}

HeadlessTerminal::HeadlessTerminal(VirtualClock& clock) : clock_(clock) {}

HeadlessTerminal& HeadlessTerminal::Type(std::string_view text) {
  for (char c : text) Press(Key::Char(static_cast<std::uint8_t>(c)));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::TypeGlyphs(std::string_view utf8) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(utf8, events);
  decoder.Flush(events);
  for (const InputEvent& event : events) Input(event);
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Press(Key key) { return Input(InputEvent::OfKey(key)); }

void HeadlessTerminal::Append(Item item) {
  script_.push_back(std::move(item));
  // A wait after this step is a wait after the last step anew: the patience starts again.
  waited_after_script_ = {};
}

HeadlessTerminal& HeadlessTerminal::Input(InputEvent event) {
  Append(Item{Item::Kind::kEvent, event, {}, {}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::MouseMove(int row, int column) {
  return Input(InputEvent::OfMouse(
      MouseEvent{MouseEvent::Action::kMove, MouseEvent::Button::kNone, column, row}));
}

HeadlessTerminal& HeadlessTerminal::MousePress(int row, int column, MouseEvent::Button button) {
  return Input(InputEvent::OfMouse(MouseEvent{MouseEvent::Action::kPress, button, column, row}));
}

HeadlessTerminal& HeadlessTerminal::MouseRelease(int row, int column, MouseEvent::Button button) {
  return Input(InputEvent::OfMouse(MouseEvent{MouseEvent::Action::kRelease, button, column, row}));
}

HeadlessTerminal& HeadlessTerminal::Click(int row, int column) {
  MousePress(row, column);
  return MouseRelease(row, column);
}

HeadlessTerminal& HeadlessTerminal::Idle(std::chrono::milliseconds duration) {
  Append(Item{Item::Kind::kIdle, {}, duration, {}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Then(std::function<void()> action) {
  Append(Item{Item::Kind::kAction, {}, {}, std::move(action)});
  return *this;
}

std::vector<HeadlessTerminal::UnreachedStep> HeadlessTerminal::TakeUnreachedSteps() {
  std::vector<UnreachedStep> steps;
  for (const Item& item : script_) {
    std::ostringstream text;
    UnreachedStep::Kind kind = UnreachedStep::Kind::kAction;
    switch (item.kind) {
      case Item::Kind::kEvent:
        if (item.event.kind == InputEvent::Kind::kMouse) {
          kind = UnreachedStep::Kind::kPointer;
          text << item.event;
        } else {
          kind = UnreachedStep::Kind::kKey;
          text << "key " << item.event;
        }
        break;
      case Item::Kind::kIdle:
        kind = UnreachedStep::Kind::kIdle;
        text << "idle " << std::chrono::ceil<std::chrono::milliseconds>(item.idle).count() << " ms";
        break;
      case Item::Kind::kAction: text << "Then action"; break;
    }
    steps.push_back(UnreachedStep{kind, text.str()});
  }
  script_.clear();
  looks_in_a_row_ = 0;  // what follows is the check of the run, not the program's loop
  return steps;
}

ScriptLeftovers TakeLeftovers(HeadlessTerminal& terminal, Console& console) {
  ScriptLeftovers left;
  left.unreached = terminal.TakeUnreachedSteps();
  // The keys still waiting are read the way the program would read them; with the script
  // empty, each poll that finds none lets a slice pass, which must not count as a wait
  // after the script.
  terminal.SetPatience(std::chrono::hours(24));
  console.DisarmKeyTrap();
  while (const std::optional<Key> key = console.PollKey()) left.unread_keys.push_back(*key);
  return left;
}

int HeadlessTerminal::BellCount() const {
  return static_cast<int>(
      std::count_if(sounds_.begin(), sounds_.end(), [](const Sound& s) { return s.hertz == 0; }));
}

std::vector<HeadlessTerminal::Sound> HeadlessTerminal::Tones() const {
  std::vector<Sound> tones;
  std::copy_if(sounds_.begin(), sounds_.end(), std::back_inserter(tones),
               [](const Sound& s) { return s.hertz != 0; });
  return tones;
}

void HeadlessTerminal::Show(const CellGrid& cells, CursorState cursor) {
  shown_ = cells;
  cursor_ = cursor;
  ++shows_;
  if (keep_history_) history_.push_back(cells);
  if (record_output_) renderer_.Render(cells, cursor, output_);
}

void HeadlessTerminal::ReadInput(std::optional<std::chrono::milliseconds> timeout,
                                 std::vector<InputEvent>& out) {
  const bool look = timeout && timeout->count() == 0;
  if (look) {
    ++reads_.looks;
  } else if (timeout) {
    ++reads_.timed;
  } else {
    ++reads_.untimed;
  }
  // A loop that only ever looks would spin for ever: with the clock standing, nothing
  // scripted after an idle time would come. It fails the test instead of hanging it.
  looks_in_a_row_ = look ? looks_in_a_row_ + 1 : 0;
  if (looks_in_a_row_ > kMostLooksInARow) {
    throw std::logic_error(
        "the program looks for input again and again without waiting; screen:\n" +
        ScreenDump(shown_));
  }
  bool delivered = false;
  while (!script_.empty()) {
    Item& item = script_.front();
    if (item.kind == Item::Kind::kEvent) {
      out.push_back(item.event);
      script_.pop_front();
      delivered = true;
      looks_in_a_row_ = 0;
    } else if (item.kind == Item::Kind::kAction) {
      // The action waits until the program has taken what came before and waits for more.
      if (delivered || look) return;
      auto action = std::move(item.action);
      script_.pop_front();
      action();
      // The last step may have ended what the program waits for: it looks again first.
      if (script_.empty()) return;
    } else {
      if (delivered) return;
      const auto step =
          timeout ? std::min<std::chrono::nanoseconds>(*timeout, item.idle) : item.idle;
      clock_.Advance(step);
      item.idle -= step;
      if (item.idle.count() <= 0) script_.pop_front();
      return;
    }
  }
  if (delivered) return;
  // A wait without a time limit would never end: the patience runs out at once.
  const std::chrono::nanoseconds waited =
      timeout ? std::chrono::nanoseconds(*timeout)
              : std::max<std::chrono::nanoseconds>(patience_ - waited_after_script_, {}) +
                    std::chrono::nanoseconds(1);
  clock_.Advance(waited);
  waited_after_script_ += waited;
  if (waited_after_script_ > patience_) {
    // Said only here: the last step is behind the program, and it waits for more.
    const std::string how =
        timeout
            ? "has waited for input for more than " +
                  std::to_string(std::chrono::ceil<std::chrono::seconds>(patience_).count()) + " s"
            : "waits for input without a time limit";
    throw ScriptExhausted("the program " + how + " after the script was used up; screen:\n" +
                          ScreenDump(shown_));
  }
}

void HeadlessTerminal::Sleep(std::chrono::milliseconds duration) {
  clock_.Advance(duration);
  // Scripted idle time passes while the program sleeps.
  std::chrono::nanoseconds left = duration;
  while (left.count() > 0 && !script_.empty() && script_.front().kind == Item::Kind::kIdle) {
    Item& item = script_.front();
    const auto step = std::min(left, item.idle);
    item.idle -= step;
    left -= step;
    if (item.idle.count() <= 0) script_.pop_front();
  }
}

void HeadlessTerminal::Bell() { sounds_.push_back(Sound{0, {}, clock_.Now()}); }

void HeadlessTerminal::Tone(double hertz, std::chrono::milliseconds duration) {
  sounds_.push_back(Sound{hertz, duration, clock_.Now()});
}

std::string CapturePrinter::All() const {
  std::string all;
  for (const std::string& job : jobs_) all += job;
  return all;
}

PlatformError CapturePrinter::Failure(int error, const std::string& detail) {
  std::string said = std::move(said_);
  said_.clear();
  return PlatformError(error, detail, std::move(said));
}

void CapturePrinter::StallAt(Step step) {
  if (stall_step_ != step) return;
  stall_step_.reset();
  std::chrono::milliseconds waited{0};
  while (waited < stall_) {
    const std::chrono::milliseconds slice = std::min(kStallStep, stall_ - waited);
    if (pass_time_) pass_time_(slice);
    waited += slice;
    if (waited >= stall_) break;
    const bool go_on = GoOn(waited);
    if (look_) look_(waited);
    if (!go_on || waited >= kSpoolerStallLimit) {
      open_ = false;
      ++abandoned_;
      // As the real spooler's: why it was given up, then what the spooler said, if anything.
      std::string reason = go_on ? printer_reason::NoAnswer(kSpoolerStallLimit)
                                 : std::string(printer_reason::kCancelled);
      if (!said_.empty()) reason += "; " + std::exchange(said_, {});
      throw PlatformError(
          error::kDeviceIoError,
          go_on ? "the print spooler did not answer" : "the print job was cancelled", reason);
    }
  }
}

void CapturePrinter::Open(const std::string& device) {
  if (fail_open_ != 0) {
    const int error = fail_open_;
    fail_open_ = 0;
    throw Failure(error, "printer " + device);
  }
  devices_.push_back(device);
  jobs_.emplace_back();
  open_ = true;
}

void CapturePrinter::Write(std::string_view bytes) {
  if (!open_) throw std::logic_error("printer written before a job was opened");
  if (fail_write_ != 0 && --writes_until_failure_ <= 0) {
    const int error = fail_write_;
    fail_write_ = 0;
    throw Failure(error, "printer write");
  }
  if (fail_bytes_error_ != 0 && jobs_.back().size() + bytes.size() > fail_bytes_) {
    const int error = fail_bytes_error_;
    fail_bytes_error_ = 0;
    throw Failure(error, "printer write");
  }
  jobs_.back().append(bytes);
}

void CapturePrinter::Flush() {
  ++flushes_;
  if (open_) StallAt(Step::kFlush);
}

JobTaken CapturePrinter::Close() {
  if (!open_) return {};
  StallAt(Step::kClose);
  open_ = false;
  if (fail_close_ != 0) {
    const int error = fail_close_;
    fail_close_ = 0;
    throw Failure(error, "the print spooler did not take the job");
  }
  return {std::exchange(stopped_queue_, {})};
}

}  // namespace reelbox
