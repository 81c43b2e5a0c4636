#include "console/input_decoder.hpp"

#include <cstdint>
#include <optional>

#include "text/cp437.hpp"

namespace reelbox {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 64;

enum class Status { kDone, kIncomplete };

struct Step {
  Status status;
  std::size_t consumed = 0;
};

std::optional<Key> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7: return keys::kHome;
    case 2: return keys::kIns;
    case 3: return keys::kDel;
    case 4:
    case 8: return keys::kEnd;
    case 5: return keys::kPgUp;
    case 6: return keys::kPgDn;
    case 11: return keys::kF1;
    case 12: return keys::kF2;
    case 13: return keys::kF3;
    case 14: return keys::kF4;
    case 15: return keys::kF5;
    case 17: return keys::kF6;
    case 18: return keys::kF7;
    case 19: return keys::kF8;
    case 20: return keys::kF9;
    case 21: return keys::kF10;
    case 23: return keys::kF11;
    case 24: return keys::kF12;
    default: return std::nullopt;
  }
}

std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a': return keys::kUp;
    case 'B':
    case 'b': return keys::kDown;
    case 'C':
    case 'c': return keys::kRight;
    case 'D':
    case 'd': return keys::kLeft;
    case 'H': return keys::kHome;
    case 'F': return keys::kEnd;
    case 'P': return keys::kF1;
    case 'Q': return keys::kF2;
    case 'R': return keys::kF3;
    case 'S': return keys::kF4;
    case 'Z': return keys::kShiftTab;
    default: return std::nullopt;
  }
}

// Keys of the numeric keypad in application mode (ESC O x).
std::optional<Key> KeypadKey(char final) {
  if (final >= 'p' && final <= 'y')
    return Key::Char(static_cast<std::uint8_t>('0' + (final - 'p')));
  switch (final) {
    case 'M': return keys::kEnter;
    case 'j': return Key::Char('*');
    case 'k': return Key::Char('+');
    case 'l': return Key::Char(',');
    case 'm': return Key::Char('-');
    case 'n': return Key::Char('.');
    case 'o': return Key::Char('/');
    case 'X': return Key::Char('=');
    default: return std::nullopt;
  }
}

int FirstParameter(std::string_view params, int fallback) {
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    if (value < 100000) value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : fallback;
}

// The three numbers of an SGR mouse report "b;x;y".
bool MouseParameters(std::string_view params, int (&n)[3]) {
  int index = 0;
  n[0] = n[1] = n[2] = 0;
  bool digit = false;
  for (char c : params) {
    if (c == ';') {
      if (!digit || ++index > 2) return false;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      if (n[index] < 100000) n[index] = n[index] * 10 + (c - '0');
      digit = true;
    } else {
      return false;
    }
  }
  return index == 2 && digit;
}

MouseEvent::Button ButtonOf(int bits) {
  switch (bits & 3) {
    case 0: return MouseEvent::Button::kLeft;
    case 1: return MouseEvent::Button::kMiddle;
    case 2: return MouseEvent::Button::kRight;
    default: return MouseEvent::Button::kNone;
  }
}

void EmitMouse(int bits, int column, int row, bool release, std::vector<InputEvent>& out) {
  if (bits & 64) return;  // the wheel: not a button this program knows
  MouseEvent event;
  event.column = column < 1 ? 1 : column;
  event.row = row < 1 ? 1 : row;
  event.button = ButtonOf(bits);
  if (bits & 32) {
    event.action = MouseEvent::Action::kMove;
  } else if (release || event.button == MouseEvent::Button::kNone) {
    event.action = MouseEvent::Action::kRelease;
  } else {
    event.action = MouseEvent::Action::kPress;
  }
  out.push_back(InputEvent::OfMouse(event));
}

// ESC [ ... : `p` is the index just after the "[".
Step ParseCsi(std::string_view buf, std::size_t start, std::vector<InputEvent>& out) {
  std::size_t p = start + 2;
  if (p >= buf.size()) return {Status::kIncomplete};

  if (buf[p] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (p + 1 >= buf.size()) return {Status::kIncomplete};
    const char letter = buf[p + 1];
    if (letter >= 'A' && letter <= 'E') {
      out.push_back(
          InputEvent::OfKey(Key::Extended(static_cast<std::uint8_t>(59 + (letter - 'A')))));
    }
    return {Status::kDone, p + 2 - start};
  }
  if (buf[p] == 'M') {  // legacy mouse report: ESC [ M b x y, each plus 32
    if (p + 3 >= buf.size()) return {Status::kIncomplete};
    const int bits = static_cast<std::uint8_t>(buf[p + 1]) - 32;
    const int column = static_cast<std::uint8_t>(buf[p + 2]) - 32;
    const int row = static_cast<std::uint8_t>(buf[p + 3]) - 32;
    EmitMouse(bits, column, row, false, out);
    return {Status::kDone, p + 4 - start};
  }

  const std::size_t params_begin = p;
  while (p < buf.size()) {
    const auto c = static_cast<unsigned char>(buf[p]);
    if ((c >= 0x40 && c <= 0x7E) || c == '$') break;              // final byte
    if (c < 0x20 || c > 0x7E) return {Status::kDone, p - start};  // broken off: drop it
    if (p - start >= kLongestSequence) return {Status::kDone, p - start};
    ++p;
  }
  if (p >= buf.size()) return {Status::kIncomplete};
  const std::string_view params = buf.substr(params_begin, p - params_begin);
  const char final = buf[p];
  const std::size_t consumed = p + 1 - start;

  if (!params.empty() && params[0] == '<') {
    int n[3];
    if ((final == 'M' || final == 'm') && MouseParameters(params.substr(1), n)) {
      EmitMouse(n[0], n[1], n[2], final == 'm', out);
    }
    return {Status::kDone, consumed};
  }
  if (!params.empty() && (params[0] < '0' || params[0] > '9') && params[0] != ';') {
    return {Status::kDone, consumed};  // private sequences (ESC [ ? ...) are no keys
  }
  std::optional<Key> key;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    key = TildeKey(FirstParameter(params, 0));
  } else {
    key = LetterKey(final);
  }
  if (key) out.push_back(InputEvent::OfKey(*key));
  return {Status::kDone, consumed};
}

// ESC O x: keys in application cursor or keypad mode.
Step ParseSs3(std::string_view buf, std::size_t start, std::vector<InputEvent>& out) {
  std::size_t p = start + 2;
  while (p < buf.size() && ((buf[p] >= '0' && buf[p] <= '9') || buf[p] == ';')) {
    if (p - start >= kLongestSequence) return {Status::kDone, p - start};
    ++p;
  }
  if (p >= buf.size()) return {Status::kIncomplete};
  const char final = buf[p];
  std::optional<Key> key = LetterKey(final);
  if (!key) key = KeypadKey(final);
  if (key) out.push_back(InputEvent::OfKey(*key));
  return {Status::kDone, p + 1 - start};
}

Step ParseUtf8(std::string_view buf, std::size_t start, std::vector<InputEvent>& out) {
  const auto lead = static_cast<std::uint8_t>(buf[start]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) {
    out.push_back(InputEvent::Refused());
    return {Status::kDone, 1};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (start + k >= buf.size()) return {Status::kIncomplete};
    if ((static_cast<std::uint8_t>(buf[start + k]) & 0xC0) != 0x80) {
      out.push_back(InputEvent::Refused());
      return {Status::kDone, k};
    }
  }
  std::size_t pos = start;
  const auto cp = DecodeUtf8(buf, pos);
  if (!cp) {
    out.push_back(InputEvent::Refused());
    return {Status::kDone, length};
  }
  // A character typed as its glyph is text, also the glyph of a control code (the arrow of
  // byte 27 is the character 27, never the Esc key).
  const auto byte = UnicodeToCp437(*cp);
  if (!byte || *byte == 0) {
    out.push_back(InputEvent::Refused());
  } else {
    out.push_back(InputEvent::OfKey(Key::Glyph(*byte)));
  }
  return {Status::kDone, length};
}

// A byte 128..255 of a character set of one byte a character.
Step ParseHighByte(std::uint8_t byte, const HighByteCharacters& high,
                   std::vector<InputEvent>& out) {
  const char32_t cp = high[byte - 0x80u];
  const auto cp437 = cp == 0 ? std::nullopt : UnicodeToCp437(cp);
  if (!cp437 || *cp437 == 0) {
    out.push_back(InputEvent::Refused());
  } else {
    out.push_back(InputEvent::OfKey(Key::Glyph(*cp437)));
  }
  return {Status::kDone, 1};
}

Step ParseOne(std::string_view buf, std::size_t start, std::vector<InputEvent>& out,
              const std::optional<HighByteCharacters>& high) {
  const auto b = static_cast<std::uint8_t>(buf[start]);
  if (b == 0x1B) {
    if (start + 1 >= buf.size()) return {Status::kIncomplete};
    const char next = buf[start + 1];
    if (next == '[') return ParseCsi(buf, start, out);
    if (next == 'O') {
      if (start + 2 >= buf.size()) return {Status::kIncomplete};
      return ParseSs3(buf, start, out);
    }
    out.push_back(InputEvent::OfKey(keys::kEsc));
    return {Status::kDone, 1};
  }
  if (b >= 0x80) return high ? ParseHighByte(b, *high, out) : ParseUtf8(buf, start, out);
  if (b == 0x7F) {
    out.push_back(InputEvent::OfKey(keys::kBackspace));
  } else if (b == '\n') {
    out.push_back(InputEvent::OfKey(keys::kEnter));
  } else if (b != 0) {
    out.push_back(InputEvent::OfKey(Key::Char(b)));
  }
  return {Status::kDone, 1};
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  held_.append(bytes);
  std::size_t pos = 0;
  while (pos < held_.size()) {
    const Step step = ParseOne(held_, pos, out, high_);
    if (step.status == Status::kIncomplete) break;
    pos += step.consumed;
  }
  held_.erase(0, pos);
}

void InputDecoder::Flush(std::vector<InputEvent>& out) {
  while (!held_.empty()) {
    const Step step = ParseOne(held_, 0, out, high_);
    if (step.status == Status::kDone) {
      held_.erase(0, step.consumed);
      continue;
    }
    // Nothing more came: a held Esc is the Esc key, a broken character is refused.
    if (held_[0] == kEsc) {
      out.push_back(InputEvent::OfKey(keys::kEsc));
    } else {
      out.push_back(InputEvent::Refused());
    }
    held_.erase(0, 1);
  }
}

}  // namespace reelbox
