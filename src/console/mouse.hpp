#pragma once

#include <cstdint>

#include "console/console.hpp"

namespace reelbox {

/// Screen-mode number for a video mode (the table of the original video BIOS modes).
std::int16_t ScreenModeNumber(int bios_mode);

/// The program's access to the pointing device. The "driver" is the terminal's mouse
/// reporting; positions are in the driver's units, 8 per text cell (x = (column - 1) x 8,
/// y = (row - 1) x 8). The presence test is made once, at the first call; with no driver
/// every operation quietly does nothing.
class MouseServices {
 public:
  explicit MouseServices(Console& console) : console_(console) {}

  /// Calls driver service `RegAX` (1 show, 2 hide, 3 status) with the other registers and
  /// writes back what the driver returns; with no driver the registers stay as they are.
  void MouseDriver(std::int16_t& RegAX, std::int16_t& RegBX, std::int16_t& RegCX, std::int16_t& RegDX);
  /// Shows the pointer.
  void MouseShow();
  /// Hides the pointer.
  void MouseHide();
  /// The pointer's position and buttons: LeftDown and RightDown are -1 when held, else 0.
  /// With no driver the position keeps the caller's values and both buttons are up.
  void MouseStatus(std::int16_t& PointerY, std::int16_t& PointerX, std::int16_t& LeftDown,
                   std::int16_t& RightDown);
  /// The current screen mode: always the 80-column text mode here.
  static void ScreenModeProbe(std::int16_t& ModeNumber, std::int16_t& ScreenColumns);

  /// The presence test has been made.
  bool MouseTested = false;
  /// A driver was found and answered.
  bool MousePresent = false;
  /// The button mask last returned by the driver (bit 0 left, bit 1 right).
  std::int16_t ButtonMask = 0;
  /// Whether the pointer is shown (the terminal draws its own pointer; only the state is kept).
  bool PointerShown = false;

 private:
  Console& console_;
};

}  // namespace reelbox
