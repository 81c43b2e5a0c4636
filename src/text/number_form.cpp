#include "text/number_form.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace reelbox {

double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double diff = value - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::string NumberText(std::int32_t value) { return NumberText(static_cast<std::int64_t>(value)); }

std::string NumberText(std::int64_t value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

void AppendNumberText(std::string& out, std::int32_t value) {
  AppendNumberText(out, static_cast<std::int64_t>(value));
}

void AppendNumberText(std::string& out, std::int64_t value) {
  const std::int64_t wide = value;
  // Unsigned arithmetic, so that the most negative value has its magnitude too.
  std::uint64_t magnitude =
      wide < 0 ? 0 - static_cast<std::uint64_t>(wide) : static_cast<std::uint64_t>(wide);
  char text[24];
  char* first = text + sizeof text - 1;
  *first = ' ';
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--first = wide < 0 ? '-' : ' ';
  out.append(first, static_cast<std::size_t>(text + sizeof text - first));
}

namespace {

std::string ExponentForm(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += '.' + digits.substr(1);
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + buf;
}

}  // namespace

std::string NumberText(float value) {
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return value < 0 ? "-Inf " : " Inf ";
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) return " 0 ";

  // Seven significant digits, rounded; "d.dddddde+XX".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 6);
  const int exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text;
  if (exponent >= 7) {
    text = ExponentForm(digits, exponent);
  } else if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      text = digits + std::string(whole - digits.size(), '0');
    } else {
      text = digits.substr(0, whole) + '.' + digits.substr(whole);
    }
  } else {
    const auto zeros = static_cast<std::size_t>(-exponent - 1);
    if (zeros + digits.size() <= 7) {
      text = '.' + std::string(zeros, '0') + digits;
    } else {
      text = ExponentForm(digits, exponent);
    }
  }
  return sign + text + ' ';
}

std::string MoneyText(Currency value) {
  constexpr std::size_t kLeftWidth = 15;  // "$$", twelve "#" and the "," before the point
  std::int64_t cents = value.ten_thousandths / 100;
  const std::int64_t rest = value.ten_thousandths % 100;
  if (rest >= 50) ++cents;
  if (rest <= -50) --cents;
  const bool negative = cents < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(cents)
                                           : static_cast<std::uint64_t>(cents);

  const std::string whole = std::to_string(magnitude / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  std::string left = std::string(negative ? "-" : "") + "$" + grouped;
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, "%02u", static_cast<unsigned>(magnitude % 100));
  if (left.size() > kLeftWidth) return "%" + left + "." + fraction;
  return std::string(kLeftWidth - left.size(), ' ') + left + "." + fraction;
}

std::string DateText(const std::tm& date) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.tm_mon + 1, date.tm_mday,
                date.tm_year + 1900);
  return text;
}

}  // namespace reelbox
