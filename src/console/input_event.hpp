#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace reelbox {

/// A key as the PC keyboard reports it: a character, or character 0 with the scan code of
/// an extended key.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

  constexpr bool extended() const { return code == 0; }
  /// What `PollKey` hands back for the key: one character, or character 0 and the scan code.
  std::string Text() const;

  friend bool operator==(Key, Key) = default;
};

/// Prints a key readably ("Up", "F10", "'a'", "Enter", "^A").
std::ostream& operator<<(std::ostream& out, Key key);

namespace keys {
inline constexpr Key kBackspace = Key::Char(8);
inline constexpr Key kTab = Key::Char(9);
inline constexpr Key kEnter = Key::Char(13);
inline constexpr Key kEsc = Key::Char(27);
inline constexpr Key kShiftTab = Key::Extended(15);
inline constexpr Key kF1 = Key::Extended(59);
inline constexpr Key kF2 = Key::Extended(60);
inline constexpr Key kF3 = Key::Extended(61);
inline constexpr Key kF4 = Key::Extended(62);
inline constexpr Key kF5 = Key::Extended(63);
inline constexpr Key kF6 = Key::Extended(64);
inline constexpr Key kF7 = Key::Extended(65);
inline constexpr Key kF8 = Key::Extended(66);
inline constexpr Key kF9 = Key::Extended(67);
inline constexpr Key kF10 = Key::Extended(68);
inline constexpr Key kHome = Key::Extended(71);
inline constexpr Key kUp = Key::Extended(72);
inline constexpr Key kPgUp = Key::Extended(73);
inline constexpr Key kLeft = Key::Extended(75);
inline constexpr Key kRight = Key::Extended(77);
inline constexpr Key kEnd = Key::Extended(79);
inline constexpr Key kDown = Key::Extended(80);
inline constexpr Key kPgDn = Key::Extended(81);
inline constexpr Key kIns = Key::Extended(82);
inline constexpr Key kDel = Key::Extended(83);
inline constexpr Key kF11 = Key::Extended(133);
inline constexpr Key kF12 = Key::Extended(134);
}  // namespace keys

/// A change of the pointing device: a button pressed or released, or the pointer moved,
/// at a 1-based text cell.
struct MouseEvent {
  enum class Action : std::uint8_t { kPress, kRelease, kMove };
  enum class Button : std::uint8_t { kLeft, kMiddle, kRight, kNone };

  Action action = Action::kMove;
  Button button = Button::kNone;
  int column = 1;
  int row = 1;

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

std::ostream& operator<<(std::ostream& out, const MouseEvent& event);

/// One unit of terminal input: a key, a mouse change, or a character that the code page
/// lacks (which the console answers with a beep).
struct InputEvent {
  enum class Kind : std::uint8_t { kKey, kMouse, kRefused };

  Kind kind = Kind::kKey;
  Key key{};
  MouseEvent mouse{};

  static InputEvent OfKey(Key k) { return InputEvent{Kind::kKey, k, {}}; }
  static InputEvent OfMouse(MouseEvent m) { return InputEvent{Kind::kMouse, {}, m}; }
  static InputEvent Refused() { return InputEvent{Kind::kRefused, {}, {}}; }

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

std::ostream& operator<<(std::ostream& out, const InputEvent& event);

}  // namespace reelbox
