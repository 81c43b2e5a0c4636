#pragma once

// What the tests of the formats share: records that are hard to carry through another
// format, many records of every kind, and a file written in a format read back as records.
#include <string>
#include <string_view>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/field_check.hpp"
#include "tool/import_steps.hpp"

namespace reelbox::testing {

/// A record with a name that says what is hard about it.
struct HardRecord {
  const char* what;
  ItemRecord record;
};

/// Records that test what a format keeps: every byte of code page 437, quotes, '<' and '&',
/// commas and semicolons, 60-character fields, leading blanks, a Release Year that is no
/// number, a Value that is no amount, Actors that do not come back from rows of actors.
std::vector<HardRecord> HardRecords();

/// `count` records of every kind that HardRecords holds, and plain ones, each different.
std::vector<ItemRecord> ManyRecords(int count);

/// The records written in the format named ("tellico", "tellico-xml", "gcstar", "sqlite"),
/// in slots 1, 2, ...
std::string Written(std::string_view format, const std::vector<ItemRecord>& records);

/// What a file gave when read back.
struct ReadBack {
  std::string kind;
  std::vector<ItemRecord> records;
  std::vector<std::string> problems;  // "PLACE: PROBLEM", of the reader, the map or the check
  std::vector<std::string> places;    // of the records taken, without the file's name
  std::string foreign;                // ForeignFields::Listed
};

/// Reads the bytes as an import reads its input, from a file of their own: through the
/// reader their content calls for, the columns mapped with `options`, each field checked by
/// `rules`. A file refused whole gives its refusal as the one problem. The file's name is
/// left out of every place and problem.
ReadBack ReadRecords(std::string_view bytes, const tool::FieldRules& rules = {.verbatim = true},
                     const tool::MapOptions& options = {});

}  // namespace reelbox::testing
