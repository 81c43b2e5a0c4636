#include "activities/search_match.hpp"

#include <limits>
#include <optional>

#include "store/data_file.hpp"
#include "text/amount.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"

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
  for (int i = 1; i <= kFieldCount; ++i)
    fields[static_cast<std::size_t>(i)] = SearchFieldText(record, i);
  return fields;
}

bool MarkedRemoved(RecordView record) { return TitleLooksRemoved(record.Field(1)); }

SearchMatcher::SearchMatcher(int category, std::string_view text)
    : category_(category), text_(text) {
  UpperAsciiInto(text, text_.data());
  if (text_.empty()) return;
  // A letter in either case, or-ed with 0x20, is its lower case; other bytes stay as they are.
  const char first = text_[0];
  first_fold_ = static_cast<char>(first >= 'A' && first <= 'Z' ? 0x20 : 0);
  first_ = static_cast<char>(first | first_fold_);
}

bool SearchMatcher::Matches(const FieldTexts& fields) const {
  if (category_ < 1 || category_ > 5) return false;
  return Contains(fields[static_cast<std::size_t>(category_)]);
}

bool SearchMatcher::Matches(RecordView record) const {
  if (category_ < 1 || category_ > 5) return false;
  const std::string_view stored = record.Field(category_);
  if (!text_.empty()) {
    // Most stored fields of a scan hold no byte that can begin the text: one look through
    // all 60 without stopping (which the compiler makes many bytes at a time) settles it.
    unsigned char any = 0;
    for (std::size_t i = 0; i < kFieldWidth; ++i) {
      any |= static_cast<unsigned char>(CanBegin(stored[i]));
    }
    if (any == 0) return false;
  }
  return Contains(TrimLeading(stored));
}

bool SearchMatcher::Contains(std::string_view field_text) const {
  if (text_.empty()) return true;
  if (field_text.size() < text_.size()) return false;
  // The rest of the text is compared only where a byte can begin it.
  const std::size_t starts = field_text.size() - text_.size() + 1;
  for (std::size_t i = 0; i < starts; ++i) {
    if (!CanBegin(field_text[i])) continue;
    std::size_t same = 1;
    while (same < text_.size() && UpperAscii(field_text[i + same]) == text_[same]) ++same;
    if (same == text_.size()) return true;
  }
  return false;
}

bool MatchesSearch(const FieldTexts& fields, int category, std::string_view text) {
  return SearchMatcher(category, text).Matches(fields);
}

bool ViewedTotals::Add(double amount) {
  const std::optional<Currency> total = AddToTotal(ViewedTotal, amount);
  if (!total) return false;
  const double whole = RoundHalfEven(amount + static_cast<double>(ViewedWholeTotal));
  if (whole > std::numeric_limits<std::int32_t>::max() ||
      whole < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  ViewedTotal = *total;
  ViewedWholeTotal = static_cast<std::int32_t>(whole);
  return true;
}

}  // namespace reelbox
