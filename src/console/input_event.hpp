#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace reelbox {

/// A key the user pressed, of one of three kinds: a character typed as text (any code page
/// 437 byte, the glyphs of codes 1 to 31 and 127 included), a control key (Enter, Tab, Esc,
/// Backspace, or another control byte a terminal sends, such as Ctrl-A), or an extended key
/// (an arrow, a function key, ...) named by its scan code. Compared against the named keys
/// of `keys`.
class Key {
 public:
  enum class Kind : std::uint8_t { kCharacter, kControl, kExtended };

  constexpr Key() = default;

  /// A byte as a terminal sends it: below 32 and 127 are control keys (13 is Enter, 8
  /// Backspace, ...), every other byte the character it stands for.
  static constexpr Key Char(std::uint8_t byte) {
    return Key(byte < 32 || byte == 127 ? Kind::kControl : Kind::kCharacter, byte);
  }
  /// The character `byte` typed as text, whatever its value ("§" is the character 21).
  static constexpr Key Glyph(std::uint8_t byte) { return Key(Kind::kCharacter, byte); }
  /// The extended key with this scan code.
  static constexpr Key Extended(std::uint8_t scan_code) { return Key(Kind::kExtended, scan_code); }

  constexpr Kind kind() const { return kind_; }
  /// Whether the key is text: a character, a glyph of a control code included.
  constexpr bool IsCharacter() const { return kind_ == Kind::kCharacter; }
  constexpr bool IsControl() const { return kind_ == Kind::kControl; }
  constexpr bool IsExtended() const { return kind_ == Kind::kExtended; }
  /// The code page 437 byte of a character or of a control key.
  constexpr std::uint8_t Character() const { return IsExtended() ? 0 : code_; }
  /// The scan code of an extended key.
  constexpr std::uint8_t ScanCode() const { return IsExtended() ? code_ : 0; }

  friend bool operator==(Key, Key) = default;

 private:
  constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}

  Kind kind_ = Kind::kControl;
  std::uint8_t code_ = 0;
};

/// Prints a key readably ("Up", "F10", "'a'", "glyph 13", "Enter", "^A").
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
