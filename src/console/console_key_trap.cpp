// The key trap: a key taken out of the input whose handler runs at the next point where
// input is read or checked for, the interrupted screen given back afterwards.
#include "console/console.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr milliseconds kTrapCheckInterval{5};

}  // namespace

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

}  // namespace reelbox
