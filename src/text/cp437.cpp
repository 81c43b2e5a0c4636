#include "text/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace reelbox {
namespace {

// Glyphs of code page 437. Byte 0 is drawn as a blank; 1..31 and 127 as the glyphs that code
// page 437 gives them (a smiling face, the suits, a note, a house, ...), so that no cell ever
// sends a control byte.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The stand-ins of bytes 0..31 and 128..255 on a terminal of ASCII and its line-drawing set,
// sixteen a row, with a mask row beside each: 'L' where the byte is from the line-drawing set.
// There, j k l m are the corners, t u v w the tees, n the cross, q and x the lines, a the
// checkerboard, ` the diamond, f the degree sign, g plus-minus, y and z less and greater or
// equal, { pi, } the pound sign, ~ a centred dot.
constexpr const char* kStandIns[][2] = {
    {" oo*`**~#o#oo***", "....L..L........"},  // 00
    {"><|!PS-|^v><m-^v", "............L..."},  // 10
    {"CueaaaaceeeiiiAA", "................"},  // 80
    {"EaAooouuyOUc}YPf", "............L..."},  // 90
    {"aiounNao?--//!<>", "................"},  // A0
    {"aaaxuuukkuxkjjjk", "LLLLLLLLLLLLLLLL"},  // B0
    {"mvwtqnttmlvwtqnv", "LLLLLLLLLLLLLLLL"},  // C0
    {"vwwmmllnnjl aaaa", "LLLLLLLLLLL.LLLL"},  // D0
    {"aBG{SsutOOOd8oen", "...L............"},  // E0
    {"=gzy||/~f~~vn2# ", ".LLL....LLL....."},  // F0
};

struct GlyphTable {
  std::array<char, 256 * 4> bytes{};
  std::array<std::uint8_t, 256> length{};
};

const GlyphTable& Glyphs() {
  static const GlyphTable table = [] {
    GlyphTable t;
    for (std::size_t b = 0; b < 256; ++b) {
      std::string utf8;
      AppendUtf8(utf8, kGlyphs[b]);
      std::copy(utf8.begin(), utf8.end(), t.bytes.data() + b * 4);
      t.length[b] = static_cast<std::uint8_t>(utf8.size());
    }
    return t;
  }();
  return table;
}

// The glyphs that are not ASCII (bytes 1..31, 127 and 128..255) with their bytes, sorted by
// code point for the reverse look-up.
const std::array<std::pair<char32_t, std::uint8_t>, 160>& ReverseTable() {
  static const auto table = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 160> t{};
    std::size_t n = 0;
    for (std::size_t b = 1; b < 256; ++b) {
      if (b >= 0x20 && b < 0x7F) continue;
      t[n++] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::string_view Cp437Glyph(std::uint8_t byte) {
  const GlyphTable& t = Glyphs();
  return {t.bytes.data() + byte * 4, t.length[byte]};
}

AsciiGlyph Cp437AsciiGlyph(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return {static_cast<char>(byte), false};
  if (byte == 0x7F) return {'^', false};  // the house
  const std::size_t row = byte < 0x20 ? byte / 16u : byte / 16u - 6u;
  const std::size_t column = byte % 16u;
  return {kStandIns[row][0][column], kStandIns[row][1][column] == 'L'};
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(),
                             std::pair<char32_t, std::uint8_t>{code_point, 0});
  if (it != table.end() && it->first == code_point) return it->second;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += Cp437Glyph(static_cast<std::uint8_t>(c));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto cp = DecodeUtf8(text, i);
    if (!cp) return std::nullopt;
    auto byte = UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string Utf8ToCp437Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<char32_t> cp = DecodeUtf8(text, i);
    if (!cp) {
      ++i;  // a byte that is not UTF-8 stands for one character
      out += kStandInGlyph;
      continue;
    }
    // A control character shows as the glyph of its byte, as every cell does.
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*cp);
    out += byte ? static_cast<char>(*byte) : kStandInGlyph;
  }
  return out;
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto cont = static_cast<std::uint8_t>(text[pos + k]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (cont & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += 1 + extra;
  return cp;
}

}  // namespace reelbox
