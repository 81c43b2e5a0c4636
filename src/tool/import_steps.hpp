#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/csv_columns.hpp"
#include "tool/formats/field_check.hpp"
#include "tool/formats/foreign_fields.hpp"
#include "tool/record_reader.hpp"

namespace reelbox::tool {

// The steps of an import after reading (`RecordReader`): map the columns onto the fields,
// check each record, find the records the data file holds already (import_duplicates.hpp),
// choose the slots, write. None of them knows the format the records came in.

/// The values of a record by field: [1] to [6], the Title to the Value; [0] is not used.
using FieldValues = std::array<std::string, kFieldCount + 1>;

/// What the command line asks of the mapping.
struct MapOptions {
  bool skip_unknown = false;           // columns that name no caption are left out
  std::vector<std::string> maps = {};  // --map FIELD=COLUMN, in order
  std::vector<std::string> sets = {};  // --set FIELD=TEXT
};

/// Which field each column fills.
struct ColumnMap {
  std::vector<int> field_of_column;  // 1 to 6, or 0 for a column left out
  std::vector<std::string> suffix;   // for each column, what follows a value not empty
  std::vector<std::string> names;    // for each column, its name
  SetFields sets;                    // the fields that hold one text in every record
  std::string kind;                  // what the columns were found to be, or empty
  bool by_captions = false;          // the columns are named by the captions
};

/// Maps the reader's columns onto the fields: the columns of an export of IMDb or
/// Letterboxd by that export, any other by their names, captions in any case; then each
/// --map takes its column for its field. A field named twice, a --map column that is not
/// there, and a column that names no field (unless `skip_unknown`: then it is left out,
/// named once on `notes`; or unless a --map is given) are refusals, each a message line
/// added to `refusals`. When no column names a field, the header is missing: that is the
/// one refusal.
ColumnMap MapColumns(const RecordReader& reader, const MapOptions& options,
                     std::vector<std::string>& refusals, std::ostream& notes);

/// What a pass over the records found.
struct PassResult {
  std::int64_t records = 0;  // taken
  std::int64_t refused = 0;  // refused, each told
  ForeignFields foreign;     // the values that no field takes, by the field they were in
};

/// Reads every record, maps it and checks it by `rules`: each one taken goes to `take`,
/// already as it will be stored, with its place; each one refused is told to `tell` as a
/// message line ("new.csv:3: Title is blank ..."); a field cut to fit (`rules.truncate`) is
/// told to `note`. A record the reader cannot read ends the pass.
PassResult ReadMapAndCheck(
    RecordReader& reader, const ColumnMap& map, const FieldRules& rules,
    const std::function<void(const ItemRecord&, const std::string& place)>& take,
    const std::function<void(const std::string&)>& tell,
    const std::function<void(const std::string&)>& note = {});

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
