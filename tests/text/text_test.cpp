#include "text/text.hpp"

#include <gtest/gtest.h>

namespace reelbox {
namespace {

TEST(Text, UpperAsciiTouchesTheLettersAToZOnly) {
  // Code page 437 letters above 127 (such as 130, é) and the neighbours of a and z stay.
  EXPECT_EQ(UpperAscii(std::string_view("az`{AZ@[09 \x82\xA0\xFF\x01")),
            std::string("AZ`{AZ@[09 \x82\xA0\xFF\x01"));
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char expected = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : c;
    EXPECT_EQ(UpperAscii(c), expected) << byte;
  }
}

TEST(Text, TrimsBlanksOnly) {
  struct Case {
    std::string_view text, leading, trailing, both;
  };
  const Case cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"", "", "", ""},
      {"    ", "", "", ""},
      {"\t x \t", "\t x \t", "\t x \t", "\t x \t"},  // only the blank counts: a tab stays
      {" \tx\t ", "\tx\t ", " \tx\t", "\tx\t"},
      {std::string_view("\0 a \0", 5), std::string_view("\0 a \0", 5),
       std::string_view("\0 a \0", 5), std::string_view("\0 a \0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(TrimLeading(c.text), c.leading);
    EXPECT_EQ(TrimTrailing(c.text), c.trailing);
    EXPECT_EQ(Trim(c.text), c.both);
  }
}

TEST(Text, CharsRepeatsACodePageCharacter) {
  EXPECT_EQ(Chars(3, 205), "\xCD\xCD\xCD");
  EXPECT_EQ(Chars(2, 0), std::string(2, '\0'));
  EXPECT_EQ(Chars(0, 219), "");
  EXPECT_EQ(Chars(-1, 219), "");
}

}  // namespace
}  // namespace reelbox
