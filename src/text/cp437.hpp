#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reelbox {

/// The Unicode code point drawn for a code page 437 byte (0 is drawn as a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);

/// The UTF-8 bytes of the glyph drawn for a code page 437 byte; never a control byte.
std::string_view Cp437Glyph(std::uint8_t byte);

/// A glyph as a terminal that shows only ASCII draws it: an ASCII byte, or a byte of the
/// terminal's line-drawing set (DEC special graphics).
struct AsciiGlyph {
  char byte = ' ';
  bool line_drawing = false;  // sent with the line-drawing set in force (ESC ( 0 ... ESC ( B)
  friend bool operator==(AsciiGlyph, AsciiGlyph) = default;
};

/// The stand-in for a code page 437 byte on a terminal that shows only ASCII: frames, rules,
/// corners, tees and shades from the line-drawing set (double lines as single ones), a full
/// block as a blank (which the renderer shows filled), accented letters as their base letter,
/// arrows as ^ v < >, other symbols as the nearest ASCII character.
AsciiGlyph Cp437AsciiGlyph(std::uint8_t byte);

/// The code page 437 byte of a Unicode character, or nothing when the code page lacks it.
/// ASCII maps to itself; the glyphs of bytes 1..31 and 127 map back to those bytes.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

/// Decodes one UTF-8 character at `pos` and moves `pos` past it; nothing when the bytes
/// there are malformed, overlong or incomplete (then `pos` is left as it was).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

/// Appends the UTF-8 form of a code point to `out`.
void AppendUtf8(std::string& out, char32_t code_point);

/// Turns code page 437 text into UTF-8, every byte drawn as its glyph.
std::string Cp437ToUtf8(std::string_view text);

/// Turns UTF-8 text into code page 437; nothing when a character is malformed or missing
/// from the code page.
std::optional<std::string> Utf8ToCp437(std::string_view text);

/// The glyph that `Utf8ToCp437Shown` shows in place of what code page 437 cannot show.
inline constexpr char kStandInGlyph = '?';

/// The code page 437 text that shows UTF-8 text such as a file name, one character for each
/// character: its glyph (a control character's byte, drawn as its glyph), or `kStandInGlyph`
/// for a character the code page lacks and for each byte that is not UTF-8.
std::string Utf8ToCp437Shown(std::string_view text);

}  // namespace reelbox
