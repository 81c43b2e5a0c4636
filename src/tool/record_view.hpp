#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "activities/search_match.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"

namespace reelbox::tool {

/// The field (1 to 6) that a name on the command line stands for: its caption in any case,
/// with a blank, '-' or '_' between words ("release-year"); 0 for none.
int FieldNamed(std::string_view name);

/// The refusal of a name that is no caption, given to `option`.
std::string NotACaption(std::string_view option, std::string_view name);

/// The --where conditions of a view, each FIELD=TEXT: the match rule of the search (TEXT
/// anywhere in the field, leading blanks of the field left out, letters in any case), in
/// one field or, for FIELD "any", in any of the six. A record is shown when all hold.
class RecordFilter {
 public:
  /// Why a condition as typed is refused; empty when it is taken.
  static std::string Refusal(std::string_view condition);
  /// Adds a condition that `Refusal` takes.
  void Add(std::string_view condition);
  /// Whether a record meets every condition (any record, with none).
  bool Shows(const ItemRecord& record) const;
  bool Empty() const { return conditions_.empty(); }

 private:
  struct Condition {
    int field;  // 1 to 6, or 0 for any field
    SearchMatcher matcher;
  };
  std::vector<Condition> conditions_;
};

/// A record in use and the slot it stands in.
struct NumberedRecord {
  std::int64_t slot;
  ItemRecord record;
};

/// Sorts records by field `field` (1 to 6), stable, blanks around a field's text left out:
/// the Value by the amount rule, the Release Year by number where it is one (numbers first,
/// then other texts), every other field as text with letters in any case.
void SortRecords(std::vector<NumberedRecord>& records, int field);

/// The place of each record in the order of `SortRecords` by field `field`: 0 for the first,
/// records that compare equal sharing one place, so that a sort by place and then by slot
/// gives that order and its reverse gives ties in slot order too.
std::vector<std::int64_t> SortPlaces(const std::vector<NumberedRecord>& records, int field);

/// Whether a text of field `field` comes before another in the order of `SortRecords`.
bool SortsBefore(int field, std::string_view a, std::string_view b);

/// What a command shows of a data file: the records in use that the filter shows, in slot
/// order or sorted by a field.
struct RecordView {
  RecordFilter filter;
  int sort_field = 0;  // 0: slot order

  /// Calls `visit` with each record shown, in order, until it gives false. In slot order it
  /// reads one slot at a time; sorted, it sorts the records' keys first and then reads each
  /// record in its turn.
  void ForEach(DataFile& file,
               const std::function<bool(std::int64_t slot, const ItemRecord&)>& visit) const;
  /// The slots of the records shown, sorted by `sort_field` (not 0), keeping only their sort
  /// keys meanwhile.
  std::vector<std::int64_t> SlotsInOrder(DataFile& file) const;
};

/// The refusal of a --sort FIELD whose FIELD is no caption; empty when it is one.
std::string SortFieldRefusal(const std::string& name);
/// The refusal of a --where condition (`RecordFilter::Refusal`); empty when it is taken.
std::string ConditionRefusal(const std::string& condition);

/// The options of a command that shows a view: --sort FIELD, and --where FIELD=TEXT, given
/// as often as there are conditions.
inline constexpr CommandOption kSortOption{
    .name = "--sort", .takes_value = true, .joined_value = true, .check = SortFieldRefusal};
inline constexpr CommandOption kWhereOption{.name = "--where",
                                            .takes_value = true,
                                            .joined_value = true,
                                            .repeatable = true,
                                            .check = ConditionRefusal};

/// The view that the --sort and --where options of a command line ask for.
RecordView ViewAskedFor(const CommandLine& parsed);

}  // namespace reelbox::tool
