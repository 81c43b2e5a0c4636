#include "console/input_event.hpp"

#include <ostream>

namespace reelbox {

std::ostream& operator<<(std::ostream& out, Key key) {
  const int code = key.Character();
  if (key.IsControl()) {
    switch (code) {
      case 8: return out << "Backspace";
      case 9: return out << "Tab";
      case 13: return out << "Enter";
      case 27: return out << "Esc";
      case 127: return out << "^?";
      default: return out << '^' << static_cast<char>('@' + code);
    }
  }
  if (key.IsCharacter()) {
    if (code < 32 || code == 127) return out << "glyph " << code;
    if (code < 127) return out << '\'' << static_cast<char>(code) << '\'';
    return out << "char " << code;
  }
  switch (key.ScanCode()) {
    case 15: return out << "Shift-Tab";
    case 71: return out << "Home";
    case 72: return out << "Up";
    case 73: return out << "PgUp";
    case 75: return out << "Left";
    case 77: return out << "Right";
    case 79: return out << "End";
    case 80: return out << "Down";
    case 81: return out << "PgDn";
    case 82: return out << "Ins";
    case 83: return out << "Del";
    case 133: return out << "F11";
    case 134: return out << "F12";
    default: break;
  }
  const int scan = key.ScanCode();
  if (scan >= 59 && scan <= 68) return out << 'F' << (scan - 58);
  return out << "scan " << scan;
}

std::ostream& operator<<(std::ostream& out, const MouseEvent& event) {
  static const char* const kActions[] = {"press", "release", "move"};
  static const char* const kButtons[] = {"left", "middle", "right", "none"};
  return out << "mouse " << kActions[static_cast<int>(event.action)] << ' '
             << kButtons[static_cast<int>(event.button)] << " at row " << event.row << " column "
             << event.column;
}

std::ostream& operator<<(std::ostream& out, const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kKey: return out << event.key;
    case InputEvent::Kind::kMouse: return out << event.mouse;
    case InputEvent::Kind::kRefused: return out << "refused character";
  }
  return out;
}

}  // namespace reelbox
