#include "console/input_decoder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace reelbox {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

InputEvent K(Key key) { return InputEvent::OfKey(key); }
InputEvent C(char c) { return InputEvent::OfKey(Key::Char(static_cast<std::uint8_t>(c))); }
InputEvent M(MouseEvent::Action action, MouseEvent::Button button, int column, int row) {
  return InputEvent::OfMouse(MouseEvent{action, button, column, row});
}

std::vector<InputEvent> Decode(std::string_view bytes) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed(bytes, out);
  decoder.Flush(out);
  return out;
}

TEST(InputDecoder, SingleKeys) {
  struct Case {
    const char* bytes;
    InputEvent event;
  };
  using B = MouseEvent::Button;
  using A = MouseEvent::Action;
  const Case cases[] = {
      {"a", C('a')},
      {"\r", K(keys::kEnter)},
      {"\n", K(keys::kEnter)},
      {"\x7f", K(keys::kBackspace)},
      {"\x08", K(keys::kBackspace)},
      {"\t", K(keys::kTab)},
      {"\x01", K(Key::Char(1))},
      // xterm and VT220
      {"\x1b[A", K(keys::kUp)},
      {"\x1b[B", K(keys::kDown)},
      {"\x1b[C", K(keys::kRight)},
      {"\x1b[D", K(keys::kLeft)},
      {"\x1bOA", K(keys::kUp)},
      {"\x1b[1;5A", K(keys::kUp)},
      {"\x1b[H", K(keys::kHome)},
      {"\x1bOH", K(keys::kHome)},
      {"\x1b[F", K(keys::kEnd)},
      {"\x1bOF", K(keys::kEnd)},
      {"\x1b[1~", K(keys::kHome)},
      {"\x1b[4~", K(keys::kEnd)},
      {"\x1b[2~", K(keys::kIns)},
      {"\x1b[3~", K(keys::kDel)},
      {"\x1b[5~", K(keys::kPgUp)},
      {"\x1b[6~", K(keys::kPgDn)},
      {"\x1bOP", K(keys::kF1)},
      {"\x1bOQ", K(keys::kF2)},
      {"\x1bOR", K(keys::kF3)},
      {"\x1bOS", K(keys::kF4)},
      {"\x1b[1;2P", K(keys::kF1)},
      {"\x1b[11~", K(keys::kF1)},
      {"\x1b[15~", K(keys::kF5)},
      {"\x1b[17~", K(keys::kF6)},
      {"\x1b[18~", K(keys::kF7)},
      {"\x1b[19~", K(keys::kF8)},
      {"\x1b[20~", K(keys::kF9)},
      {"\x1b[21~", K(keys::kF10)},
      {"\x1b[21;2~", K(keys::kF10)},
      {"\x1b[23~", K(keys::kF11)},
      {"\x1b[24~", K(keys::kF12)},
      {"\x1b[Z", K(keys::kShiftTab)},
      // rxvt
      {"\x1b[7~", K(keys::kHome)},
      {"\x1b[8~", K(keys::kEnd)},
      {"\x1b[3$", K(keys::kDel)},
      {"\x1b[5^", K(keys::kPgUp)},
      {"\x1b[a", K(keys::kUp)},
      {"\x1bOd", K(keys::kLeft)},
      // Linux console
      {"\x1b[[A", K(keys::kF1)},
      {"\x1b[[E", K(keys::kF5)},
      // keypad in application mode
      {"\x1bOM", K(keys::kEnter)},
      {"\x1bOq", C('1')},
      // UTF-8 into code page 437
      {"\xC3\xA9", K(Key::Char(130))},
      {"\xC3\x87", K(Key::Char(128))},
      {"\xE2\x96\x88", K(Key::Char(219))},
      {"\xC2\xA0", K(Key::Char(255))},
      {"\xE2\x82\xAC", InputEvent::Refused()},  // euro sign
      // the glyphs of control codes are characters, never control keys
      {"\xE2\x98\xBA", K(Key::Glyph(1))},    // ☺
      {"\xC2\xA7", K(Key::Glyph(21))},       // §
      {"\xE2\x86\x90", K(Key::Glyph(27))},   // ←, not Esc
      {"\xE2\x99\xAA", K(Key::Glyph(13))},   // ♪, not Enter
      {"\xE2\x97\x98", K(Key::Glyph(8))},    // ◘, not Backspace
      {"\xE2\x97\x8B", K(Key::Glyph(9))},    // ○, not Tab
      {"\xE2\x8C\x82", K(Key::Glyph(127))},  // ⌂
      {"\xFF", InputEvent::Refused()},
      // mouse
      {"\x1b[<0;10;5M", M(A::kPress, B::kLeft, 10, 5)},
      {"\x1b[<0;10;5m", M(A::kRelease, B::kLeft, 10, 5)},
      {"\x1b[<2;80;25M", M(A::kPress, B::kRight, 80, 25)},
      {"\x1b[<32;11;5M", M(A::kMove, B::kLeft, 11, 5)},
      {"\x1b[<35;11;5M", M(A::kMove, B::kNone, 11, 5)},
      {"\x1b[<16;3;4M", M(A::kPress, B::kLeft, 3, 4)},  // with Ctrl
      {"\x1b[M !!", M(A::kPress, B::kLeft, 1, 1)},
      {"\x1b[M#!!", M(A::kRelease, B::kNone, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_THAT(Decode(c.bytes), ElementsAre(c.event));
  }
}

TEST(InputDecoder, SequencesThatAreNoKeys) {
  const char* const cases[] = {"\x1b[99~",   "\x1b[?1;2c", "\x1b[<64;1;1M",
                               "\x1b[<1;2M", "\x1b[I",     "\x1b[200~",
                               "\x1bOz",     "\x1b[[Z",    ""};
  for (const char* bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    EXPECT_THAT(Decode(bytes), IsEmpty());
  }
}

TEST(InputDecoder, LoneEscWaitsForTheTimeout) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1b", out);
  EXPECT_THAT(out, IsEmpty());
  EXPECT_TRUE(decoder.HasPartial());
  decoder.Flush(out);
  EXPECT_THAT(out, ElementsAre(K(keys::kEsc)));
  EXPECT_FALSE(decoder.HasPartial());
}

TEST(InputDecoder, SplitReads) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<InputEvent> events;
  };
  using B = MouseEvent::Button;
  using A = MouseEvent::Action;
  const Case cases[] = {
      {{"\x1b", "[A"}, {K(keys::kUp)}},
      {{"\x1b[", "2", "1~"}, {K(keys::kF10)}},
      {{"\xC3", "\xA9"}, {K(Key::Char(130))}},
      {{"\xE2\x96", "\x88x"}, {K(Key::Char(219)), C('x')}},
      {{"\x1b[<0;1", "0;5M"}, {M(A::kPress, B::kLeft, 10, 5)}},
      {{"a\x1b", "OP", "b"}, {C('a'), K(keys::kF1), C('b')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reads));
    InputDecoder decoder;
    std::vector<InputEvent> out;
    for (const std::string& read : c.reads) decoder.Feed(read, out);
    EXPECT_FALSE(decoder.HasPartial());
    EXPECT_EQ(out, c.events);
  }
}

TEST(InputDecoder, EscFollowedByOtherBytes) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\x1b\x1b[A", {K(keys::kEsc), K(keys::kUp)}},
      {"\x1bx", {K(keys::kEsc), C('x')}},
      {"\x1b[", {K(keys::kEsc), C('[')}},  // Alt-[ and then nothing
      {"\x1bO", {K(keys::kEsc), C('O')}},
      {"\x1b[1\x03", {K(Key::Char(3))}},  // a sequence broken off by a control key
      {"\x1b[1;5", {K(keys::kEsc), C('['), C('1'), C(';'), C('5')}},
      {"\xC3(", {InputEvent::Refused(), C('(')}},  // a broken character does not eat the next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Decode(c.bytes), c.events);
  }
}

TEST(InputDecoder, RunawaySequenceIsDropped) {
  std::string bytes = "\x1b[";
  bytes += std::string(200, '1');
  bytes += "~a";
  const auto events = Decode(bytes);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), C('a'));
}

// ISO 8859-1: each byte 128..255 is the character of the same number.
HighByteCharacters LatinOne() {
  HighByteCharacters high{};
  for (std::size_t b = 0; b < high.size(); ++b) high[b] = static_cast<char32_t>(0x80 + b);
  return high;
}

TEST(InputDecoder, ATerminalOfOneByteACharacterIsReadInItsCharacterSet) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\xE9", {K(Key::Char(130))}},  // é
      {"Caf\xE9!", {C('C'), C('a'), C('f'), K(Key::Char(130)), C('!')}},
      {"\xC7\xFC\xC9", {K(Key::Char(128)), K(Key::Char(129)), K(Key::Char(144))}},  // Ç ü É
      {"\xA7", {K(Key::Glyph(21))}},      // §: the character, not a control key
      {"\xB6", {K(Key::Glyph(20))}},      // ¶
      {"\xA0", {K(Key::Char(255))}},      // no-break space
      {"\xA9", {InputEvent::Refused()}},  // ©, which code page 437 lacks
      {"\x80", {InputEvent::Refused()}},  // a C1 control: no character
      // UTF-8 from a terminal that is not what the locale says: two characters, not é.
      {"\xC3\xA9", {InputEvent::Refused(), InputEvent::Refused()}},
      // Keys and the mouse are read as ever.
      {"\x1b[A\xE9\x1b[<0;10;5M",
       {K(keys::kUp), K(Key::Char(130)),
        M(MouseEvent::Action::kPress, MouseEvent::Button::kLeft, 10, 5)}},
      {"\x1b\xE9", {K(keys::kEsc), K(Key::Char(130))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    InputDecoder decoder(LatinOne());
    std::vector<InputEvent> out;
    decoder.Feed(c.bytes, out);
    decoder.Flush(out);
    EXPECT_EQ(out, c.events);
  }

  // A byte of such a character set is whole: nothing is held back for more.
  InputDecoder decoder(LatinOne());
  std::vector<InputEvent> out;
  decoder.Feed("\xC3", out);
  EXPECT_FALSE(decoder.HasPartial());
  EXPECT_EQ(out, std::vector<InputEvent>{InputEvent::Refused()});

  // Bytes that are no character by themselves (as in a set of several bytes a character) are
  // refused one by one.
  InputDecoder none(HighByteCharacters{});
  out.clear();
  none.Feed(
      "\xE9\xA1"
      "a",
      out);
  EXPECT_EQ(out, (std::vector<InputEvent>{InputEvent::Refused(), InputEvent::Refused(), C('a')}));
}

TEST(Key, KindsAndHowAKeyPrints) {
  struct Case {
    Key key;
    const char* printed;
    bool character;
  };
  const Case cases[] = {
      {Key::Char('a'), "'a'", true},
      {Key::Char(130), "char 130", true},
      {Key::Glyph(21), "glyph 21", true},
      {Key::Glyph(13), "glyph 13", true},
      {Key::Glyph(127), "glyph 127", true},
      {keys::kEnter, "Enter", false},
      {keys::kBackspace, "Backspace", false},
      {keys::kTab, "Tab", false},
      {keys::kEsc, "Esc", false},
      {Key::Char(1), "^A", false},
      {keys::kF10, "F10", false},
      {keys::kUp, "Up", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(::testing::PrintToString(c.key), c.printed);
    EXPECT_EQ(c.key.IsCharacter(), c.character);
  }
  // A raw byte below 32 is the control key; the same code typed as its glyph is text.
  EXPECT_EQ(Key::Char(13), keys::kEnter);
  EXPECT_NE(Key::Glyph(13), keys::kEnter);
  EXPECT_EQ(Key::Glyph('a'), Key::Char('a'));
  EXPECT_EQ(Key::Glyph(21).Character(), 21);
}

}  // namespace
}  // namespace reelbox
