#pragma once

// The check of the fields that an import reads, before anything is written: each text in
// code page 437 and within what a slot holds, and records named that the data file holds
// already.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "store/item_record.hpp"

namespace reelbox::tool {

/// The rules a field is checked by.
struct FieldRules {
  /// Takes what export writes as it is: a blank Title, a double quote, a longer Value, the
  /// symbol of a zero byte for one.
  bool verbatim = false;
  /// A double quote is refused, as adding in REELBOX refuses one (the CSV of the captions).
  bool quotes_refused = false;
  /// A text longer than its field holds is cut to fit instead of refused.
  bool truncate = false;
};

/// What checking one field gave.
struct CheckedField {
  std::string cp437;    // the field's text in code page 437
  std::string problem;  // the rule it breaks, as a message says it; empty when none
  bool cut = false;     // `truncate` cut it to fit
};

/// Checks field `index` (1 to 6) of a record, in UTF-8: every character in code page 437 (a
/// glyph such as "§" or "☺" is the byte it draws, a control character is refused), at most 60
/// characters, the Title not beginning with the mark of a removed record; without
/// `verbatim`, also no zero byte, a Value of at most 7 characters and a Title that is not
/// blank.
CheckedField CheckField(int index, std::string_view utf8, const FieldRules& rules);
/// `CheckField` into `checked`, whose strings keep their room from one field to the next.
void CheckField(int index, std::string_view utf8, const FieldRules& rules, CheckedField& checked);

/// A 64-bit hash of a record's Title and Release Year as `DuplicateTitles` compares them
/// (blanks around them left out, letters a to z in either case): records that are
/// duplicates have the same hash, so that an import needs to keep the texts only of the
/// few records whose hash another record shares.
std::uint64_t TitleYearHash(const ItemRecord& record);

/// Whether two records have the same Title and Release Year as `DuplicateTitles` compares
/// them.
bool SameTitleAndYear(const ItemRecord& one, const ItemRecord& other);

/// The records of a data file and of an import by their Title and Release Year (blanks
/// around them left out, letters a to z in either case), to name a record that the file
/// holds already.
class DuplicateTitles {
 public:
  /// Remembers that `where` ("slot 12", "line 5") holds the record.
  void Hold(const ItemRecord& record, std::string where);
  /// Where a record of the same Title and Release Year is held; nullptr for none.
  const std::string* Holder(const ItemRecord& record) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> held_;
};

}  // namespace reelbox::tool
