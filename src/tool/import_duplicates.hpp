#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/field_check.hpp"
#include "tool/import_steps.hpp"
#include "tool/record_reader.hpp"

namespace reelbox::tool {

// The step of an import that names the records whose Title and Release Year a record before
// them holds, in the data file or earlier in the import. What it keeps grows only with the
// hashes of the keys (`TitleYearHash`), not with their texts: a text is looked at again only
// where a hash matches.

/// The records of an import whose Title and Release Year a record before them holds (in
/// the data file, or earlier in the import).
struct Duplicates {
  std::vector<bool> left_out;  // for each record taken, in order: left out
  std::int64_t named = 0;      // duplicates named
  std::int64_t kept = 0;       // records to be added
};

/// The `TitleYearHash` of a record of the data file, with its slot.
struct HeldHash {
  std::uint64_t hash = 0;
  std::int64_t slot = 0;
};

/// Reads slot `k` of the data file into a record.
using SlotRead = std::function<void(std::int64_t k, ItemRecord& record)>;

/// The records that a data file holds, by the hashes of their Title and Release Year; a hash
/// that matches is checked exactly by reading its slot again.
class HeldTitles {
 public:
  /// Reads the `slots` slots of the file `name` once, in order, with `read`; `read_again`
  /// reads one slot of it again, alone.
  HeldTitles(std::int64_t slots, std::string name, const SlotRead& read, SlotRead read_again);
  /// The hashes of the records held, in the order of their hashes.
  const std::vector<HeldHash>& Hashes() const { return hashes_; }
  /// Where the file holds a record of the Title and Release Year of `record`, whose hash is
  /// `hash`: "slot 3 of F.DAT", the first such slot; empty when it holds none.
  std::string Holder(const ItemRecord& record, std::uint64_t hash) const;

 private:
  std::string name_;
  SlotRead read_again_;
  std::vector<HeldHash> hashes_;
};

/// The hashes that a duplicate can have, sorted: those of the import's records (`taken`)
/// that the data file (`held`) has too or that more than one record of the import has.
std::vector<std::uint64_t> SharedHashes(const std::vector<HeldHash>& held,
                                        const std::vector<std::uint64_t>& taken);

/// Names on `tell` each record taken whose Title and Release Year the data file (`held`)
/// or a record before it in the import has ("new.csv:7: a duplicate of slot 3 of F.DAT:
/// ..."); with `skip`, leaves it out. `taken` holds the `TitleYearHash` of each record
/// taken, in order. Only a record whose hash another record shares can be one: the records
/// are read again only when there is one, and only the texts of those records are kept.
Duplicates FindDuplicates(RecordReader& reader, const ColumnMap& map, const FieldRules& rules,
                          const std::vector<std::uint64_t>& taken, const HeldTitles& held,
                          bool skip, const std::function<void(const std::string&)>& tell);

}  // namespace reelbox::tool
