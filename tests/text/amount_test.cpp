#include "text/amount.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace reelbox {
namespace {

TEST(AmountRule, Cases) {
  struct Case {
    const char* text;
    double amount;
  };
  const Case cases[] = {
      {"", 0},           {"19.95", 19.95}, {"  19.95", 19.95}, {"19.95   ", 19.95},
      {"1,200", 1},      {"$5", 0},        {" 1 2 . 5", 12.5}, {"\t1\r\n2", 12},
      {"-5", -5},        {"+5", 5},        {"- 5", -5},        {"--5", 0},
      {".5", 0.5},       {".", 0},         {"-", 0},           {"5-", 5},
      {"12.5.3", 12.5},  {"1E3", 1000},    {"1e3", 1000},      {"1D3", 1000},
      {"1d-2", 0.01},    {"1 E 2", 100},   {"2.5E+1", 25},     {"1E", 1},
      {"1E+", 1},        {"1Ex", 1},       {"&H1F", 31},       {"&h1f", 31},
      {"&HFFFF", 65535}, {"&H", 0},        {"&O17", 15},       {"&o17", 15},
      {"&17", 15},       {"&18", 1},       {"&", 0},           {"& H 1 0", 16},
      {"abc", 0},        {"0x10", 0},      {"007", 7},         {"1E0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_DOUBLE_EQ(AmountOf(c.text), c.amount);
  }
}

TEST(AmountRule, WhetherANumberIsFound) {
  for (const char* text : {"0", "0.00", "-0", " 7", "1,200", ".5", "&H1F", "&7", "1E"}) {
    EXPECT_TRUE(BeginsWithNumber(text)) << text;
  }
  for (const char* text : {"", "   ", "$5", "-", ".", "&H", "&", "abc", "+ ."}) {
    EXPECT_FALSE(BeginsWithNumber(text)) << text;
  }
}

TEST(AmountRule, OutOfRangeGivesAnInfinity) {
  EXPECT_EQ(AmountOf("1E400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(AmountOf("-1D999999999999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(AmountOf("1E-999999999999"), 0.0);
}

}  // namespace
}  // namespace reelbox
