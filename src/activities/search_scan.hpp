#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/number_form.hpp"
#include "store/item_record.hpp"

namespace reelbox {

/// The six field texts of a record (elements 1 to 6), each with its leading blanks removed
/// and its trailing blanks kept.
using FieldTexts = std::array<std::string, 7>;

/// The field texts of a record as the search takes them.
FieldTexts SearchFieldTexts(const ItemRecord& record);

/// Whether a record with these field texts matches: `text` occurs in field `category` (1 to
/// 5), both upper-cased (a to z only). An empty text matches every record; a category
/// outside 1 to 5 matches none.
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
