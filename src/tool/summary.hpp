#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/item_record.hpp"

namespace reelbox::tool {

/// A number of records and the total of their Values, each amount taken as the search's
/// running total takes it: rounded to four decimals.
struct Tally {
  std::int64_t records = 0;
  std::int64_t ten_thousandths = 0;
  bool overflow = false;  // the total no longer fits

  void Add(double amount);
};

/// The records of one text of a field, in a summary.
struct Group {
  std::string text;  // as the first record of the group holds it, blanks around it removed
  Tally tally;
};

/// The groups of one field: by its text, letters in any case.
struct Grouping {
  int field;
  std::map<std::string, Group> groups;

  void Add(const ItemRecord& record, double amount);
  /// The groups in the order of the field's sort, the blank text last.
  std::vector<const Group*> InOrder() const;
};

/// The groupings of a summary: by Format, by Rating and by Release Year, or, for a field
/// 1 to 6, by that field only.
std::vector<Grouping> SummaryGroupings(int only_field);

}  // namespace reelbox::tool
