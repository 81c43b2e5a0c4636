// A key held down in the record browser, as a keyboard's auto-repeat sends it: no backlog
// builds up, so the browser stops as soon as the key is let go, every press is served, and
// the last press shows its pushed button.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "activities/search.hpp"
#include "console/console.hpp"
#include "console/headless.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"
#include "support/data_files.hpp"
#include "support/screen_text.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

/// One frame of the screen at 60 a second.
constexpr nanoseconds kFrame{1'000'000'000 / 60};

/// A terminal on the virtual clock whose keys come at their own times, whether or not the
/// program is reading: first `typed` at once, then, from the program's first wait after
/// them, the key `held` every `interval`, `count` times; `after` comes a second after the
/// last of those. Keeps every screen shown with its time.
class HeldKeyTerminal : public Terminal {
 public:
  struct Shown {
    nanoseconds at;
    CellGrid cells;
  };

  HeldKeyTerminal(VirtualClock& clock, std::string typed, Key held, milliseconds interval,
                  int count, Key after)
      : clock_(clock), held_(held), interval_(interval), count_(count), after_(after) {
    for (const char c : typed)
      typed_.push_back(InputEvent::OfKey(Key::Char(static_cast<std::uint8_t>(c))));
  }

  /// When the last key of the held one came.
  nanoseconds LastHeldKeyAt() const { return *start_ + interval_ * (count_ - 1); }
  const std::vector<Shown>& History() const { return shown_; }
  bool AllCame() const { return typed_.empty() && start_ && arrivals_.empty(); }

  void Show(const CellGrid& cells, CursorState) override {
    shown_.push_back({clock_.Now(), cells});
  }
  void ReadInput(std::optional<milliseconds> timeout, std::vector<InputEvent>& out) override {
    if (!typed_.empty()) {
      out.insert(out.end(), typed_.begin(), typed_.end());
      typed_.clear();
      return;
    }
    const bool look = timeout && timeout->count() == 0;
    if (!start_ && !look) StartHolding();
    if (TakeDue(out) || look) return;
    if (arrivals_.empty()) {
      if (!timeout) throw ScriptExhausted("the program waits for a key after the last one");
      clock_.Advance(*timeout);
      return;
    }
    const nanoseconds next = arrivals_.front().first;
    if (timeout && clock_.Now() + *timeout < next) {
      clock_.Advance(*timeout);
      return;
    }
    clock_.Advance(next - clock_.Now());
    TakeDue(out);
  }
  void Sleep(milliseconds duration) override { clock_.Advance(duration); }
  void Bell() override {}
  void Tone(double, milliseconds) override {}
  void Suspend() override {}
  void Resume() override {}
  bool ReportsMouse() const override { return false; }

 private:
  void StartHolding() {
    start_ = clock_.Now();
    for (int k = 0; k < count_; ++k) {
      arrivals_.emplace_back(*start_ + interval_ * k, InputEvent::OfKey(held_));
    }
    arrivals_.emplace_back(LastHeldKeyAt() + std::chrono::seconds(1), InputEvent::OfKey(after_));
  }
  bool TakeDue(std::vector<InputEvent>& out) {
    bool took = false;
    while (!arrivals_.empty() && arrivals_.front().first <= clock_.Now()) {
      out.push_back(arrivals_.front().second);
      arrivals_.pop_front();
      took = true;
    }
    return took;
  }

  VirtualClock& clock_;
  std::deque<InputEvent> typed_;
  Key held_;
  milliseconds interval_;
  int count_;
  Key after_;
  std::optional<nanoseconds> start_;
  std::deque<std::pair<nanoseconds, InputEvent>> arrivals_;
  std::vector<Shown> shown_;
};

/// The record number the browser shows on a screen, or 0.
int RecordShown(const CellGrid& cells) {
  const std::string row = testing::ScreenText(cells, 8, 8);
  return row.rfind("Record Number : ", 0) == 0 ? std::stoi(row.substr(16)) : 0;
}

/// Whether the browser's [N]ext button is drawn pushed in (moved one column to the right).
bool NextPushedIn(const CellGrid& cells) { return cells[CellIndex(17, 2)].ch == 17; }

TEST(HeldKey, TheBrowserStopsAsSoonAsNIsLetGo) {
  struct Case {
    const char* name;
    milliseconds interval;
  };
  const Case cases[] = {
      {"33 keys a second, as auto-repeat sends them", milliseconds(30)},
      {"50 keys a second, faster than the pushed button's pause", milliseconds(20)},
      {"10 keys a second", milliseconds(100)},
  };
  constexpr int kPresses = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempWorkDir dir;
    testing::WriteNumberedFile("VIDEO1.DAT", kPresses + 20);
    VirtualClock clock;
    // The first field, every record; N held; then Q.
    HeldKeyTerminal terminal(clock, "\r\r", Key::Char('n'), c.interval, kPresses, Key::Char('q'));
    CapturePrinter printer;
    StubShell shell;
    Console console(terminal, clock, printer, shell);
    ProgramState state;
    DataFile file;
    SearchActivity(console, state, file);
    ASSERT_TRUE(terminal.AllCame());

    // Every press moved on by one record, none was lost.
    std::vector<std::pair<nanoseconds, int>> changes;  // when each record came on screen
    for (const HeldKeyTerminal::Shown& shown : terminal.History()) {
      const int record = RecordShown(shown.cells);
      if (record != 0 && (changes.empty() || changes.back().second != record)) {
        changes.emplace_back(shown.at, record);
      }
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().second, kPresses + 1);
    EXPECT_EQ(static_cast<int>(changes.size()), kPresses + 1);

    // The key is let go when its next repeat does not come; the browser stops within a
    // pushed button's pause and a frame of that, however long the key was held.
    const nanoseconds let_go = terminal.LastHeldKeyAt() + c.interval;
    EXPECT_LE(changes.back().first - let_go, milliseconds(30) + kFrame)
        << "stopped " << std::chrono::duration_cast<milliseconds>(changes.back().first - let_go)
        << " after the key was let go";

    // The last press showed its button pushed in, for the whole pause.
    const auto& history = terminal.History();
    std::optional<std::size_t> last_pushed;
    for (std::size_t i = 0; i < history.size(); ++i) {
      if (NextPushedIn(history[i].cells)) last_pushed = i;
    }
    ASSERT_TRUE(last_pushed.has_value());
    ASSERT_LT(*last_pushed + 1, history.size());
    EXPECT_GE(history[*last_pushed].at, terminal.LastHeldKeyAt());
    EXPECT_GE(history[*last_pushed + 1].at - history[*last_pushed].at, milliseconds(30));
  }
}

}  // namespace
}  // namespace reelbox
