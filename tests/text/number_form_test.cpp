#include "text/number_form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>

#include "console/screen.hpp"

namespace reelbox {
namespace {

TEST(NumberForm, Integers) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {{0, " 0 "},
                        {7, " 7 "},
                        {32000, " 32000 "},
                        {-3, "-3 "},
                        {std::numeric_limits<std::int32_t>::max(), " 2147483647 "},
                        {std::numeric_limits<std::int32_t>::min(), "-2147483648 "}};
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    std::string appended = "Searching . . .";
    AppendNumberText(appended, c.value);
    EXPECT_EQ(appended, std::string("Searching . . .") + c.text) << c.value;
  }
}

TEST(NumberForm, SinglePrecision) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {12.5f, " 12.5 "},
      {-12.5f, "-12.5 "},
      {19.95f, " 19.95 "},
      {100.0f, " 100 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {0.01f, " .01 "},
      {1.0f / 30.0f, " 3.333334E-02 "},  // the float is 0.033333335
      {1e-10f, " 1E-10 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {3.0e38f, " 3E+38 "},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberForm, Money) {
  struct Case {
    std::int64_t ten_thousandths;
    const char* text;
  };
  const Case cases[] = {
      {0, "             $0.00"},
      {125000, "            $12.50"},
      {199500, "            $19.95"},
      {12345678910, "     $1,234,567.89"},
      {-50000, "            -$5.00"},
      {50, "             $0.01"},  // a half cent rounds away from zero
      {49, "             $0.00"},
      {-50, "            -$0.01"},
      {999999999999900, "$99,999,999,999.99"},
      {-99999999900, "    -$9,999,999.99"},
      {1000000000000000, "%$100,000,000,000.00"},
      {-999999999999900, "%-$99,999,999,999.99"},
      {999999999999999, "%$100,000,000,000.00"},  // rounds up past the field
      {std::numeric_limits<std::int64_t>::min(), "%-$922,337,203,685,477.58"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ten_thousandths);
    const std::string text = MoneyText(Currency{c.ten_thousandths});
    EXPECT_EQ(text, c.text);
    if (text[0] != '%') {
      EXPECT_EQ(text.size(), 18u);
    }
  }
}

TEST(NumberForm, Dates) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  const Case cases[] = {
      {2026, 12, 24, "12-24-2026"}, {2027, 1, 5, "01-05-2027"}, {999, 2, 28, "02-28-0999"}};
  for (const Case& c : cases) {
    std::tm date{};
    date.tm_year = c.year - 1900;
    date.tm_mon = c.month - 1;
    date.tm_mday = c.day;
    EXPECT_EQ(DateText(date), c.text);
  }
}

TEST(NumberForm, RoundHalfEven) {
  struct Case {
    double value;
    double rounded;
  };
  const Case cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},  {-1.5, -2}, {12.5, 12},
                        {24.5, 24}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(Centring, HalvesGoToTheEvenColumn) {
  struct Case {
    std::size_t length;
    int column;
  };
  // "Main Menu" (9): 35.5 gives 36; "Search Menu" (11): 34.5 gives 34; "Quit?" (5): 38.
  const Case cases[] = {{9, 36}, {11, 34}, {5, 38}, {0, 40}, {80, 0}, {21, 30}, {10, 35}};
  for (const Case& c : cases) EXPECT_EQ(CentreColumn(c.length), c.column) << c.length;
}

}  // namespace
}  // namespace reelbox
