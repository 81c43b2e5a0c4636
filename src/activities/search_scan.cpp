#include "activities/search_scan.hpp"

#include <cmath>
#include <limits>

#include "console/number_form.hpp"

namespace reelbox {
namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

FieldTexts SearchFieldTexts(const ItemRecord& record) {
  FieldTexts fields;
  for (int i = 1; i <= kFieldCount; ++i) {
    const std::string_view field = record.Field(i);
    const std::size_t first = field.find_first_not_of(' ');
    fields[static_cast<std::size_t>(i)] =
        first == std::string_view::npos ? std::string() : std::string(field.substr(first));
  }
  return fields;
}

bool MatchesSearch(const FieldTexts& fields, int category, std::string_view text) {
  if (category < 1 || category > 5) return false;
  if (text.empty()) return true;
  return UpperAscii(fields[static_cast<std::size_t>(category)]).find(UpperAscii(text)) != std::string::npos;
}

bool ViewedTotals::Add(double amount) {
  if (!std::isfinite(amount)) return false;
  const double fraction = RoundHalfEven(amount * 10000.0);
  const double sum = static_cast<double>(ViewedTotal.ten_thousandths) + fraction;
  // 2^63 as a double; anything at or beyond it does not fit 64 bits.
  constexpr double kLimit64 = 9223372036854775808.0;
  if (!(std::fabs(fraction) < kLimit64) || !(std::fabs(sum) < kLimit64)) return false;
  const double whole = RoundHalfEven(amount + static_cast<double>(ViewedWholeTotal));
  if (whole > std::numeric_limits<std::int32_t>::max() || whole < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  ViewedTotal.ten_thousandths += static_cast<std::int64_t>(fraction);
  ViewedWholeTotal = static_cast<std::int32_t>(whole);
  return true;
}

}  // namespace reelbox
