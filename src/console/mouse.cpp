#include "console/mouse.hpp"

#include <cmath>

#include "console/number_form.hpp"

namespace reelbox {

namespace {
constexpr int kTextModeBios = 3;  // the 80 x 25 colour text mode the program runs in
}

std::int16_t ScreenModeNumber(int bios_mode) {
  switch (bios_mode) {
    case 3: return 0;
    case 4: return 1;
    case 6: return 2;
    case 13: return 7;
    case 14: return 8;
    case 15: return 10;
    case 16: return 9;
    case 17: return 11;
    case 18: return 12;
    case 19: return 13;
    default: return 3;
  }
}

void MouseServices::ScreenModeProbe(std::int16_t& ModeNumber, std::int16_t& ScreenColumns) {
  ModeNumber = ScreenModeNumber(kTextModeBios);
  ScreenColumns = 80;
}

void MouseServices::MouseDriver(std::int16_t& RegAX, std::int16_t& RegBX, std::int16_t& RegCX,
                                std::int16_t& RegDX) {
  if (!MouseTested) {
    // The terminal's mouse reporting stands for the driver's interrupt vector: a terminal
    // that does not report is an empty vector.
    if (!console_.PointerReported()) {
      MousePresent = false;
      MouseTested = true;
    }
  }
  if (MouseTested && !MousePresent) return;

  const bool first_call = !MouseTested;
  switch (RegAX) {
    case 1:
      PointerShown = true;
      break;
    case 2:
      PointerShown = false;
      break;
    case 3: {
      const Console::PointerState p = console_.ReadPointer();
      RegBX = static_cast<std::int16_t>((p.left ? 1 : 0) | (p.right ? 2 : 0));
      RegCX = static_cast<std::int16_t>((p.column - 1) * 8);
      RegDX = static_cast<std::int16_t>((p.row - 1) * 8);
      break;
    }
    default:
      break;
  }
  // The services used leave AX as it was, which is never 0 for them.
  if (first_call) {
    MousePresent = RegAX != 0;
    MouseTested = true;
  }
}

void MouseServices::MouseShow() {
  std::int16_t ax = 1, bx = 0, cx = 0, dx = 0;
  MouseDriver(ax, bx, cx, dx);
}

void MouseServices::MouseHide() {
  std::int16_t ax = 2, bx = 0, cx = 0, dx = 0;
  MouseDriver(ax, bx, cx, dx);
}

void MouseServices::MouseStatus(std::int16_t& PointerY, std::int16_t& PointerX,
                                std::int16_t& LeftDown, std::int16_t& RightDown) {
  std::int16_t ax = 3;
  std::int16_t bx = ButtonMask;
  std::int16_t cx = PointerX;
  std::int16_t dx = PointerY;
  MouseDriver(ax, bx, cx, dx);
  if (MousePresent) ButtonMask = bx;
  PointerX = cx;
  PointerY = dx;
  std::int16_t mode = 0, columns = 0;
  ScreenModeProbe(mode, columns);
  if (mode == 1 || mode == 7 || mode == 13) {
    PointerX = static_cast<std::int16_t>(RoundHalfEven(PointerX / 2.0));
  }
  LeftDown = (bx & 1) ? -1 : 0;
  RightDown = (bx & 2) ? -1 : 0;
}

}  // namespace reelbox
