// The pointer: the terminal's pointer reports turned into where the pointer stands and
// which buttons are held.
#include "console/console.hpp"

namespace reelbox {

using std::chrono::milliseconds;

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
    case MouseEvent::Action::kMove: break;
  }
}

void Console::TakeMouseEvents() {
  while (!mouse_.empty()) {
    ApplyMouse(mouse_.front());
    mouse_.pop_front();
    ++activity_;
  }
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
  if (!MouseEventWaiting()) {
    Pump(milliseconds{0});
    ServeTrap();
  }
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
  return pointer_;
}

}  // namespace reelbox
