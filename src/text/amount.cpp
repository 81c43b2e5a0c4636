#include "text/amount.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/text.hpp"

namespace reelbox {
namespace {

/// Reads characters of a text, passing over the blanks that the amount rule skips.
class SkippingReader {
 public:
  explicit SkippingReader(std::string_view text) : text_(text) {}

  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Next() { ++pos_; }

 private:
  static bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

/// What the amount rule read: the value, and whether a number was found at all.
struct Reading {
  double value = 0;
  bool found = false;
};

Reading ReadRadix(SkippingReader& in, int radix) {
  Reading r;
  for (;;) {
    const char c = in.Peek();
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      digit = UpperAscii(c) - 'A' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    r.value = r.value * radix + digit;
    r.found = true;
    in.Next();
  }
  return r;
}

Reading ReadAmount(std::string_view text) {
  SkippingReader in(text);
  char c = in.Peek();
  if (c == '&') {
    in.Next();
    c = in.Peek();
    if (c == 'H' || c == 'h') {
      in.Next();
      return ReadRadix(in, 16);
    }
    if (c == 'O' || c == 'o') in.Next();
    return ReadRadix(in, 8);
  }

  std::string number;  // the number without skipped blanks, for strtod
  if (c == '+' || c == '-') {
    number += c;
    in.Next();
  }
  bool digits = false;
  bool point = false;
  for (;;) {
    c = in.Peek();
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
    in.Next();
  }
  if (!digits) return {};

  c = in.Peek();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    in.Next();
    std::string exponent = "e";
    c = in.Peek();
    if (c == '+' || c == '-') {
      exponent += c;
      in.Next();
    }
    bool exponent_digits = false;
    while ((c = in.Peek()) >= '0' && c <= '9') {
      // Leading zeros add nothing, and a very long exponent is already out of range.
      if (!(c == '0' && !exponent_digits) && exponent.size() < 12) exponent += c;
      if (c != '0') exponent_digits = true;
      in.Next();
    }
    if (exponent_digits) number += exponent;
  }
  return {std::strtod(number.c_str(), nullptr), true};
}

}  // namespace

double AmountOf(std::string_view text) { return ReadAmount(text).value; }

bool BeginsWithNumber(std::string_view text) { return ReadAmount(text).found; }

std::optional<Currency> AddToTotal(Currency total, double amount) {
  // 2^63, as a double: the first count of ten-thousandths that 64 bits cannot hold.
  constexpr double kTotalLimit = 9223372036854775808.0;
  const double added = RoundHalfEven(amount * 10000.0);
  if (!(std::fabs(added) < kTotalLimit)) return std::nullopt;  // no number, or too large
  // Summed as integers: near the limit a double holds a total only to the nearest 1024.
  std::int64_t sum = 0;
  if (__builtin_add_overflow(total.ten_thousandths, static_cast<std::int64_t>(added), &sum) ||
      sum == std::numeric_limits<std::int64_t>::min()) {
    return std::nullopt;
  }
  return Currency{sum};
}

}  // namespace reelbox
