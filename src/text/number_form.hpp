#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace reelbox {

/// An amount of money counted in ten-thousandths (four decimal places), signed 64-bit.
struct Currency {
  std::int64_t ten_thousandths = 0;
  friend bool operator==(Currency, Currency) = default;
};

/// Rounds to the nearest whole number, a half going to the even neighbour.
double RoundHalfEven(double value);

/// The number form of an integer: a blank or "-", the digits, a blank (" 12 ", "-3 ").
std::string NumberText(std::int32_t value);
std::string NumberText(std::int64_t value);
/// Appends the number form of an integer to `out` (for text built once per record of a scan).
void AppendNumberText(std::string& out, std::int32_t value);
void AppendNumberText(std::string& out, std::int64_t value);

/// The number form of a single-precision value: a blank or "-", at most 7 significant
/// digits (".5" for 0.5, "12.5"), exponent form beyond 7 digits before the point
/// ("1.234568E+07"), then a blank.
std::string NumberText(float value);

/// The money form "$$############,.##": 18 columns, right-aligned, two decimals, "," between
/// thousands, "$" before the first digit and "-" before the "$"; a value too wide for the
/// field comes out whole with "%" in front.
std::string MoneyText(Currency value);

/// The date form mm-dd-yyyy of a calendar date as `localtime_r` gives it ("12-24-2026").
std::string DateText(const std::tm& date);

}  // namespace reelbox
