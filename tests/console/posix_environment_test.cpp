// The probing of the environment before the terminal is taken: which terminals can place the
// cursor (TERM and its terminfo entry), the characters of a locale's character set, and the
// options that the locale and NO_COLOR choose.
#include "console/posix_environment.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "text/cp437.hpp"

namespace reelbox {
namespace {

TEST(TerminalKinds, TerminalsThatCannotPlaceTheCursor) {
  struct Case {
    const char* term;
    bool places;
  };
  const Case cases[] = {
      {nullptr, false},   {"", false},      {"dumb", false},
      {"unknown", false}, {"xterm", true},  {"xterm-256color", true},
      {"linux", true},    {"screen", true}, {"tmux-256color", true},
      {"vt100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    EXPECT_EQ(PlacesTheCursor(c.term), c.places);
  }
}

// A compiled terminfo entry: the names, no booleans, `numbers` numbers (of 4 bytes in the
// format of 32-bit numbers), and the offsets of `strings` strings, cursor_address (string 10)
// given `cup` (an offset, -1 absent or -2 cancelled) and the others absent.
std::string TerminfoEntry(bool wide, int numbers, int strings, int cup) {
  std::string bytes;
  auto put = [&bytes](int value) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  const std::string names = "glass|a terminal of the test";  // 28 bytes and a NUL: odd
  put(wide ? 01036 : 0432);
  put(static_cast<int>(names.size() + 1));
  put(0);
  put(numbers);
  put(strings);
  put(8);
  bytes += names;
  bytes += '\0';
  bytes += '\0';  // to an even count
  bytes += std::string(static_cast<std::size_t>(numbers) * (wide ? 4u : 2u), '\xff');
  for (int i = 0; i < strings; ++i) put(i == 10 ? cup : -1);
  bytes += "\x1b[%i%p1%d;%p2%dH";
  return bytes;
}

TEST(TerminalKinds, TerminfoEntriesWithAndWithoutCursorAddressing) {
  struct Case {
    const char* name;
    std::string entry;
    std::optional<bool> cup;
  };
  const std::string whole = TerminfoEntry(false, 3, 20, 0);
  const Case cases[] = {
      {"cursor addressing", whole, true},
      {"in the format of 32-bit numbers", TerminfoEntry(true, 3, 20, 0), true},
      {"cursor addressing absent", TerminfoEntry(false, 3, 20, -1), false},
      {"cursor addressing cancelled", TerminfoEntry(false, 3, 20, -2), false},
      {"too few strings to have it", TerminfoEntry(false, 3, 10, 0), false},
      {"cut short before it", whole.substr(0, 12 + 30 + 6 + 20), std::nullopt},
      {"no entry: a text", "glass|a terminal,\n\tcup=\\E[%i%p1%d;%p2%dH,\n", std::nullopt},
      {"no entry: empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminfoHasCursorAddress(c.entry), c.cup);
  }
}

TEST(TerminalKinds, TheFirstTerminfoEntryFoundTellsWhetherTheCursorCanBePlaced) {
  testing::TempDir first;
  testing::TempDir second;
  auto install = [](const testing::TempDir& dir, const std::string& sub, const char* name,
                    const std::string& entry) {
    std::filesystem::create_directories(dir.path() / sub);
    std::ofstream(dir.path() / sub / name, std::ios::binary) << entry;
  };
  install(first, "g", "glass", TerminfoEntry(false, 3, 20, -1));
  install(second, "g", "glass", TerminfoEntry(false, 3, 20, 0));
  install(second, "v", "vt", TerminfoEntry(false, 3, 20, 0));
  install(second, "6e", "nocup", TerminfoEntry(true, 3, 20, -1));  // by the hex of 'n'
  install(second, "b", "broken", "not an entry");
  std::filesystem::create_directories(second.path() / "f" / "folder");
  ASSERT_EQ(::mkfifo((second.path() / "f" / "fifo").c_str(), 0600), 0);  // never waited on
  const std::vector<std::string> dirs = {first.path().string(), second.path().string()};
  struct Case {
    const char* term;
    bool places;
  };
  const Case cases[] = {
      {"glass", false}, {"vt", true},   {"nocup", false},     {"broken", true}, {"nowhere", true},
      {"folder", true}, {"fifo", true}, {"g/../glass", true}, {"dumb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(PlacesTheCursor(c.term, dirs), c.places);
  }
  // In the other order, the entry with cursor addressing comes first.
  EXPECT_TRUE(PlacesTheCursor("glass", {second.path().string(), first.path().string()}));
}

TEST(TerminalKinds, TheCharactersOfSetsOfOneByteACharacter) {
  struct Case {
    const char* charset;
    unsigned byte;
    char32_t character;
  };
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, U'\u00E9'},
      {"ISO-8859-1", 0xA7, U'\u00A7'},
      {"ISO-8859-1", 0x80, U'\u0080'},
      {"ISO-8859-15", 0xA4, U'\u20AC'},
      {"CP1252", 0x80, U'\u20AC'},
      {"CP1252", 0x81, 0},  // no character there
      {"KOI8-R", 0xC1, U'\u0430'},
      {"ANSI_X3.4-1968", 0xE9, 0},
      {"EUC-JP", 0xA4, 0},  // the first byte of a character of two
      {"NO-SUCH-CHARACTER-SET", 0xE9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.byte));
    EXPECT_EQ(static_cast<std::uint32_t>(HighByteCharactersOf(c.charset)[c.byte - 0x80]),
              static_cast<std::uint32_t>(c.character));
  }
}

TEST(TerminalKinds, TheGlyphsASetHoldsGoInItsOwnBytes) {
  struct Case {
    const char* charset;
    unsigned glyph;  // a code page 437 byte
    unsigned byte;   // its byte in the set, 0 for a stand-in
  };
  const Case cases[] = {
      {"ISO-8859-1", 0x82, 0xE9},   // é
      {"ISO-8859-1", 0x87, 0xE7},   // ç
      {"ISO-8859-1", 0xE1, 0xDF},   // ß
      {"ISO-8859-1", 0x9C, 0xA3},   // £
      {"ISO-8859-1", 0x15, 0xA7},   // § (the glyph of a control code)
      {"ISO-8859-1", 0x14, 0xB6},   // ¶
      {"ISO-8859-1", 0xF1, 0xB1},   // ±
      {"ISO-8859-1", 0xAB, 0xBD},   // ½
      {"ISO-8859-1", 0xFF, 0xA0},   // the no-break space
      {"ISO-8859-1", 0xCD, 0},      // ═: line drawing
      {"ISO-8859-1", 0xE0, 0},      // α: a stand-in
      {"ISO-8859-1", 'A', 0},       // ASCII goes as it is
      {"ISO-8859-1", 0, 0},         // a blank
      {"ISO-8859-15", 0x82, 0xE9},  // é
      {"ISO-8859-15", 0xAB, 0},     // ½: the byte is œ there
      {"KOI8-R", 0xCD, 0xA0},       // ═
      {"KOI8-R", 0xBA, 0xA1},       // ║
      {"KOI8-R", 0xC9, 0xA5},       // ╔
      {"KOI8-R", 0xC4, 0},          // ─ is byte 128 there, a control code to many terminals
      {"KOI8-R", 0xF8, 0},          // ° is byte 156
      {"KOI8-R", 0x82, 0},          // é
      {"CP1252", 0x82, 0xE9},       // é
      {"CP1252", 0x07, 0},          // • is byte 149
      {"ANSI_X3.4-1968", 0x82, 0},  // é
      {"NO-SUCH-CHARACTER-SET", 0x82, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.glyph));
    EXPECT_EQ(GlyphBytesOf(HighByteCharactersOf(c.charset))[c.glyph], c.byte);
  }
  // Whatever the set, no byte 128..159 is sent, and each byte given reads back as its glyph.
  for (const char* charset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "ISO-8859-5"}) {
    SCOPED_TRACE(charset);
    const HighByteCharacters high = HighByteCharactersOf(charset);
    const CharsetBytes bytes = GlyphBytesOf(high);
    for (std::size_t glyph = 0; glyph < bytes.size(); ++glyph) {
      if (bytes[glyph] == 0) continue;
      SCOPED_TRACE(glyph);
      EXPECT_GE(bytes[glyph], 0xA0);
      EXPECT_EQ(static_cast<std::uint32_t>(high[bytes[glyph] - 0x80u]),
                static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(glyph))));
    }
  }
}

TEST(TerminalKinds, TheEnvironmentChoosesGlyphsColoursAndTheCharacterSetOfKeys) {
  using testing::ScopedEnv;
  using Value = std::optional<std::string>;
  struct Case {
    const char* name;
    Value lc_all, lc_ctype, lang, no_color;
    bool ascii;
    bool colours;
    char32_t e_acute;  // the character of the byte 0xE9, when keys come one byte a character
  };
  const Value none;
  const Case cases[] = {
      {"a UTF-8 locale", none, none, "C.UTF-8", none, false, true, 0},
      {"LANG=C", none, none, "C", none, true, true, 0},
      {"POSIX", none, none, "POSIX", none, true, true, 0},
      {"no locale at all", none, none, none, none, true, true, 0},
      {"LC_ALL before LANG", "C", none, "C.UTF-8", none, true, true, 0},
      {"LC_CTYPE before LANG", none, "C.UTF-8", "C", none, false, true, 0},
      {"a UTF-8 locale that is not installed", none, none, "xx_YY.utf8@euro", none, false, true, 0},
      {"an ISO 8859-1 locale that is not installed", none, none, "xx_YY.ISO-8859-1", none, true,
       true, U'\u00E9'},
      {"NO_COLOR", none, none, "C.UTF-8", "1", false, false, 0},
      {"NO_COLOR with LANG=C", none, none, "C", "yes", true, false, 0},
      {"NO_COLOR empty", none, none, "C.UTF-8", "", false, true, 0},
  };
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv lc_all("LC_ALL", c.lc_all);
    ScopedEnv lc_ctype("LC_CTYPE", c.lc_ctype);
    ScopedEnv lang("LANG", c.lang);
    ScopedEnv no_color("NO_COLOR", c.no_color);
    const TerminalOptions options = TerminalOptionsFromEnvironment();
    EXPECT_EQ(options.render.glyphs, c.ascii ? GlyphSet::kAsciiLineDrawing : GlyphSet::kUtf8);
    EXPECT_EQ(options.render.colours, c.colours);
    EXPECT_EQ(options.input_charset.has_value(), c.ascii);
    if (options.input_charset) {
      EXPECT_EQ(static_cast<std::uint32_t>((*options.input_charset)[0xE9 - 0x80]),
                static_cast<std::uint32_t>(c.e_acute));
    }
    // é is drawn in the set's own byte where the set has it.
    EXPECT_EQ(options.render.charset[0x82], c.e_acute == U'\u00E9' ? 0xE9 : 0);
    // The program's own locale is left as it was: numbers and file name patterns keep their
    // rules whatever the user's locale.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale_before);
  }
}

TEST(TerminalKinds, AnInstalledIso88591LocaleIsReadThroughTheLocale) {
  // A locale of its own, made for the test; its name says nothing of its character set, so
  // only the locale itself can tell.
  testing::TempDir dir;
  const std::string make =
      "localedef -i en_US -f ISO-8859-1 '" + (dir.path() / "latin").string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    GTEST_SKIP() << "localedef cannot make an ISO 8859-1 locale here (Debian: the locales "
                    "package, with en_US in /usr/share/i18n)";
  }
  testing::ScopedEnv path("LOCPATH", dir.path().string());
  testing::ScopedEnv all("LC_ALL", std::string("latin"));
  const TerminalOptions options = TerminalOptionsFromEnvironment();
  EXPECT_EQ(options.render.glyphs, GlyphSet::kAsciiLineDrawing);
  ASSERT_TRUE(options.input_charset.has_value());
  EXPECT_EQ(static_cast<std::uint32_t>((*options.input_charset)[0xE9 - 0x80]), 0xE9u);
  EXPECT_EQ(options.render.charset[0x82], 0xE9);
}

}  // namespace
}  // namespace reelbox
