#include "text/amount.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

TEST(MoneyTotal, AddsWhatFitsAndRefusesTheRest) {
  constexpr std::int64_t kMost = 9223372036854775807;  // 2^63 - 1 ten-thousandths
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::int64_t total;
    double amount;
    std::optional<std::int64_t> sum;  // nothing: refused
  };
  const Case cases[] = {
      {"a price", 10000, 19.95, 209500},
      {"a loss", 10000, -3.5, -25000},
      {"half a ten-thousandth goes to the even 0", 0, 0.00005, 0},
      {"three and a half go to the even 4", 0, 0.00035, 4},
      {"up to the most a total holds", kMost - 6, 0.0006, kMost},
      {"one past it", kMost - 6, 0.0007, std::nullopt},
      {"down to the least", -kMost + 6, -0.0006, -kMost},
      {"one below it", -kMost + 6, -0.0007, std::nullopt},
      {"an amount of 2^63 alone", 0, 922337203685477.5808, std::nullopt},
      {"an amount that fits, on a total that does not take it", kMost - 6, 1, std::nullopt},
      {"an infinity", 0, infinity, std::nullopt},
      {"a negative infinity", 0, -infinity, std::nullopt},
      {"no number", 0, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Currency> sum = AddToTotal({c.total}, c.amount);
    EXPECT_EQ(sum ? std::optional(sum->ten_thousandths) : std::nullopt, c.sum);
  }
}

}  // namespace
}  // namespace reelbox
