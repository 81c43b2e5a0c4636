#include "activities/search_match.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "console/number_form.hpp"
#include "console/text.hpp"
#include "store/data_file.hpp"

namespace reelbox {
namespace {

void UpperAsciiInto(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = UpperAscii(text[i]);
}

}  // namespace

std::string_view SearchFieldText(RecordView record, int index) {
  return TrimLeading(record.Field(index));
}

FieldTexts SearchFieldTexts(RecordView record) {
  FieldTexts fields;
  for (int i = 1; i <= kFieldCount; ++i) fields[static_cast<std::size_t>(i)] = SearchFieldText(record, i);
  return fields;
}

bool MarkedRemoved(RecordView record) {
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

bool SearchMatcher::Matches(RecordView record) const {
  if (category_ < 1 || category_ > 5) return false;
  return Contains(SearchFieldText(record, category_));
}

bool SearchMatcher::Contains(std::string_view field_text) const {
  if (text_.empty()) return true;
  if (field_text.size() < text_.size()) return false;
  // Where the text can begin: its first character as typed in either case (memchr looks
  // through a field many bytes at a time); the rest is compared upper-cased from there.
  const char first = text_[0];
  const char other_case =
      first >= 'A' && first <= 'Z' ? static_cast<char>(first + ('a' - 'A')) : first;
  const char* from = field_text.data();
  const char* const last_start = field_text.data() + (field_text.size() - text_.size());
  auto find = [&](char c, const char* end) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from) + 1));
  };
  while (from <= last_start) {
    const char* at = find(first, last_start);
    if (other_case != first) {
      if (const char* lower = find(other_case, at != nullptr ? at : last_start)) at = lower;
    }
    if (at == nullptr) return false;
    std::size_t same = 1;
    while (same < text_.size() && UpperAscii(at[same]) == text_[same]) ++same;
    if (same == text_.size()) return true;
    from = at + 1;
  }
  return false;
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
