#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/item_record.hpp"
#include "text/number_form.hpp"

namespace reelbox {

/// The six field texts of a record (elements 1 to 6), each with its leading blanks removed
/// and its trailing blanks kept.
using FieldTexts = std::array<std::string, 7>;

/// The field texts of a record as the search takes them.
FieldTexts SearchFieldTexts(RecordView record);
/// The text of field `index` (1 to 6) as the search takes it, within the record's bytes.
std::string_view SearchFieldText(RecordView record, int index);
/// Whether the search passes a record over as removed: its Title, leading blanks aside,
/// begins with the `EmptyMarker` (`TitleLooksRemoved`).
bool MarkedRemoved(RecordView record);

/// The match rule for one search: `text` occurs in field `category` (1 to 5), both
/// upper-cased (a to z only). An empty text matches every record; a category outside 1 to 5
/// matches none. The text is upper-cased once; a match test copies and allocates nothing
/// (a scan tests every slot of the file): it looks for the text's first character, in either
/// case, and compares the rest only where that is found.
class SearchMatcher {
 public:
  SearchMatcher(int category, std::string_view text);
  /// Whether a record with these field texts matches.
  bool Matches(const FieldTexts& fields) const;
  /// The same, straight from the record's stored bytes (a slot is tested where it lies).
  bool Matches(RecordView record) const;

 private:
  bool Contains(std::string_view field_text) const;
  /// Whether a byte is the text's first character in either case.
  bool CanBegin(char c) const { return static_cast<char>(c | first_fold_) == first_; }

  int category_;
  std::string text_;  // upper-cased
  // What a byte that can begin the text is, or-ed with `first_fold_`.
  char first_ = 0;
  char first_fold_ = 0;
};

/// Whether a record with these field texts matches (see `SearchMatcher`).
bool MatchesSearch(const FieldTexts& fields, int category, std::string_view text);

/// The running totals of the amounts of the records viewed: a 64-bit count of
/// ten-thousandths and a 32-bit whole number, both rounded half to even.
struct ViewedTotals {
  Currency ViewedTotal{};
  std::int32_t ViewedWholeTotal = 0;

  /// Adds an amount; false (and nothing changed) when a total would no longer fit its type.
  bool Add(double amount);
};

}  // namespace reelbox
