#include "activities/search_match.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "console/number_form.hpp"
#include "console/text.hpp"
#include "store/data_file.hpp"

namespace reelbox {
namespace {

// The longest field text that is upper-cased on the stack: a stored field, and some more.
constexpr std::size_t kShortField = 64;
static_assert(kShortField >= kFieldWidth);

void UpperAsciiInto(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = UpperAscii(text[i]);
}

}  // namespace

std::string_view SearchFieldText(const ItemRecord& record, int index) {
  return TrimLeading(record.Field(index));
}

FieldTexts SearchFieldTexts(const ItemRecord& record) {
  FieldTexts fields;
  for (int i = 1; i <= kFieldCount; ++i) fields[static_cast<std::size_t>(i)] = SearchFieldText(record, i);
  return fields;
}

bool MarkedRemoved(const ItemRecord& record) {
  const std::string_view title = SearchFieldText(record, 1);
  return !title.empty() && static_cast<std::uint8_t>(title[0]) == EmptyMarker;
}

SearchMatcher::SearchMatcher(int category, std::string_view text) : category_(category), text_(text) {
  UpperAsciiInto(text, text_.data());
}

bool SearchMatcher::Matches(const FieldTexts& fields) const {
  if (category_ < 1 || category_ > 5) return false;
  return Contains(fields[static_cast<std::size_t>(category_)]);
}

bool SearchMatcher::Matches(const ItemRecord& record) const {
  if (category_ < 1 || category_ > 5) return false;
  return Contains(SearchFieldText(record, category_));
}

bool SearchMatcher::Contains(std::string_view field_text) const {
  if (text_.empty()) return true;
  if (field_text.size() < text_.size()) return false;
  if (field_text.size() > kShortField) {
    // A field edited in the browser may be longer than a stored one.
    std::string upper(field_text.size(), ' ');
    UpperAsciiInto(field_text, upper.data());
    return upper.find(text_) != std::string::npos;
  }
  // A field read from a slot fits a buffer of fixed size, upper-cased whole in a few steps.
  char upper[kShortField] = {};
  std::memcpy(upper, field_text.data(), field_text.size());
  for (char& c : upper) c = UpperAscii(c);
  return std::string_view(upper, field_text.size()).find(text_) != std::string_view::npos;
}

bool MatchesSearch(const FieldTexts& fields, int category, std::string_view text) {
  return SearchMatcher(category, text).Matches(fields);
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
