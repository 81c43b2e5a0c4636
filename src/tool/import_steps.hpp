#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "tool/record_reader.hpp"

namespace reelbox::tool {

// The steps of an import after reading (`RecordReader`): map the columns onto the fields,
// check each record by the rules of adding records, choose the slots, write. None of them
// knows the format the records came in.

/// The values of a record by field: [1] to [6], the Title to the Value; [0] is not used.
using FieldValues = std::array<std::string, kFieldCount + 1>;

/// Which field each column fills.
struct ColumnMap {
  std::vector<int> field_of_column;  // 1 to 6, or 0 for a column left out
};

/// Maps the reader's columns onto the fields by their names, captions in any case. A field
/// named twice, and a column that names no field (unless `skip_unknown`: then it is left
/// out, named once on `notes`), are refusals, each a message line added to `refusals`. When
/// no column names a field, the header is missing: that is the one refusal.
ColumnMap MapColumns(const RecordReader& reader, bool skip_unknown,
                     std::vector<std::string>& refusals, std::ostream& notes);

/// The options of the check.
struct CheckRules {
  bool verbatim = false;  // takes whatever export writes, as it is
};

/// What a pass over the records found.
struct PassResult {
  std::int64_t records = 0;  // taken
  std::int64_t refused = 0;  // refused, each told
};

/// Reads every record, maps it and checks it: each one taken goes to `take`, already as it
/// will be stored; each one refused is told to `tell` as a message line ("new.csv:3: Title is
/// blank ..."). A record the reader cannot read ends the pass.
PassResult ReadMapAndCheck(RecordReader& reader, const ColumnMap& map, const CheckRules& rules,
                           const std::function<void(const ItemRecord&)>& take,
                           const std::function<void(const std::string&)>& tell);

/// The slots chosen for the records: removed slots among the first 32000 first, in order,
/// then the slots after the last one, up to slot 32000.
struct SlotChoice {
  std::vector<std::int64_t> reused;
  std::int64_t first_after = 1;  // the first slot after the last one
  std::int64_t room = 0;         // how many records the file can take in all

  /// The slot of the `n`th record (from 0).
  std::int64_t SlotOf(std::int64_t n) const;
};

/// Chooses the slots of `wanted` records in a file of `slots` slots, reading its slots with
/// `read` (as far as it needs to).
SlotChoice ChooseSlots(std::int64_t slots, std::int64_t wanted,
                       const std::function<void(std::int64_t, ItemRecord&)>& read);

}  // namespace reelbox::tool
