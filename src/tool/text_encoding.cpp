#include "tool/text_encoding.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

// Windows-1252 bytes 128 to 159; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

/// The character of a byte above 127 in an 8-bit encoding; 0 for none.
char32_t HighCharacter(std::uint8_t byte, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kCp1252:
      return byte < 0xA0 ? kCp1252High[static_cast<std::size_t>(byte - 0x80)] : byte;
    case TextEncoding::kLatin1: return byte;
    case TextEncoding::kCp437: return Cp437ToUnicode(byte);
    case TextEncoding::kUtf8: break;
  }
  return 0;
}

}  // namespace

std::optional<TextEncoding> TextEncodingNamed(std::string_view name) {
  const std::string upper = UpperAscii(name);
  if (upper == "UTF-8" || upper == "UTF8") return TextEncoding::kUtf8;
  if (upper == "CP1252" || upper == "WINDOWS-1252") return TextEncoding::kCp1252;
  if (upper == "LATIN1" || upper == "ISO-8859-1") return TextEncoding::kLatin1;
  if (upper == "CP437") return TextEncoding::kCp437;
  return std::nullopt;
}

std::optional<std::size_t> FirstNonUtf8(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  for (std::size_t pos = 0; pos < text.size();) {
    // ASCII, most of a text, is passed over eight bytes at a time.
    std::uint64_t eight = 0;
    if (pos + sizeof eight <= text.size() &&
        (std::memcpy(&eight, text.data() + pos, sizeof eight), (eight & kHighBits) == 0)) {
      pos += sizeof eight;
      continue;
    }
    if (static_cast<std::uint8_t>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    if (!DecodeUtf8(text, pos)) return start;
  }
  return std::nullopt;
}

std::optional<std::string> TextInUtf8(std::string_view text, TextEncoding encoding,
                                      std::size_t& bad) {
  if (encoding == TextEncoding::kUtf8) {
    if (const std::optional<std::size_t> at = FirstNonUtf8(text)) {
      bad = *at;
      return std::nullopt;
    }
    return std::string(text);
  }
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<std::uint8_t>(text[pos]);
    // In code page 437 the bytes of the control characters are glyphs (\x14 is the pilcrow,
    // \x15 the section sign), except those that make up the lines of the text, and zero.
    const bool glyph = encoding == TextEncoding::kCp437 && byte != 0 && byte != '\t' &&
                       byte != '\n' && byte != '\r' && (byte < 0x20 || byte == 0x7F);
    if (byte < 0x80 && !glyph) {
      utf8 += static_cast<char>(byte);
      continue;
    }
    const char32_t character = HighCharacter(byte, encoding);
    if (character == 0) {
      bad = pos;
      return std::nullopt;
    }
    AppendUtf8(utf8, character);
  }
  return utf8;
}

}  // namespace reelbox
