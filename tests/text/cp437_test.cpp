#include "text/cp437.hpp"

#include <gtest/gtest.h>

namespace reelbox {
namespace {

TEST(Cp437, NoGlyphIsAControlByte) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string_view glyph = Cp437Glyph(static_cast<std::uint8_t>(b));
    ASSERT_FALSE(glyph.empty());
    for (char c : glyph) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << static_cast<int>(u);
    }
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    int byte;
    char32_t code_point;
  };
  const Case cases[] = {{0, U' '},        {1, U'\u263A'},   {16, U'\u25BA'},  {17, U'\u25C4'},
                        {24, U'\u2191'},  {25, U'\u2193'},  {65, U'A'},       {127, U'\u2302'},
                        {128, U'\u00C7'}, {130, U'\u00E9'}, {179, U'\u2502'}, {186, U'\u2551'},
                        {196, U'\u2500'}, {205, U'\u2550'}, {219, U'\u2588'}, {220, U'\u2584'},
                        {223, U'\u2580'}, {254, U'\u25A0'}, {255, U'\u00A0'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.code_point);
  }
}

TEST(Cp437, EveryGlyphHasAPrintableAsciiStandIn) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const AsciiGlyph glyph = Cp437AsciiGlyph(static_cast<std::uint8_t>(b));
    const auto u = static_cast<unsigned char>(glyph.byte);
    EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "byte " << static_cast<int>(u);
    // The line-drawing set holds its graphics at ` and a..~ (and _ as a blank).
    if (glyph.line_drawing) {
      EXPECT_TRUE(u == '`' || (u >= 'a' && u <= '~')) << glyph.byte;
    }
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(glyph, (AsciiGlyph{static_cast<char>(b), false}));
    }
  }
}

TEST(Cp437, EveryByteButZeroRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const auto back = Utf8ToCp437(Cp437ToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp437, Utf8ThatCannotBecomeCp437) {
  const char* const cases[] = {
      "\xE2\x82\xAC",  // the euro sign, which the code page lacks
      "\xC0\xAF",      // an overlong form
      "\xED\xA0\x80",  // a surrogate
      "\xC3",          // cut short
      "\xFF",          // never a UTF-8 byte
      "abc\x80",       // a stray continuation byte
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Utf8ToCp437(text).has_value());
  }
}

TEST(Cp437, Utf8ToCp437KeepsAscii) {
  EXPECT_EQ(Utf8ToCp437("Caf\xC3\xA9 \xE2\x96\xA0"), std::string("Caf\x82 \xFE"));
}

TEST(Cp437, Utf8ShownInCp437) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string shown;
  };
  const Case cases[] = {
      {"ASCII as it is", "VIDEO1.DAT", "VIDEO1.DAT"},
      {"a character the code page has", "caf\xC3\xA9.dat", "caf\x82.dat"},
      {"glyphs of control codes", "\xE2\x98\xBA\xC2\xA7\xE2\x8C\x82", "\x01\x15\x7F"},
      {"a character the code page lacks",
       "\xE2\x82\xAC"
       "5.dat",
       "?5.dat"},
      {"a character beyond the first plane", "\xF0\x9F\x8E\xAC.dat", "?.dat"},
      {"a byte that is not UTF-8", "caf\xE9.dat", "caf?.dat"},
      {"each such byte on its own", "\xFF\xFE", "??"},
      {"a character cut short", "a\xC3", "a?"},
      {"an overlong form",
       "\xC0\xAF"
       "x",
       "??x"},
      {"control characters as the glyphs of their bytes", "a\tb\x7F\x01", "a\tb\x7F\x01"},
      {"a control character beyond ASCII", "a\xC2\x85", "a?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp437Shown(c.utf8), c.shown);
  }
}

}  // namespace
}  // namespace reelbox
