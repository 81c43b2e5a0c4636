#include "tool/import_steps.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "store/data_file.hpp"
#include "text/text.hpp"
#include "tool/csv_records.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

std::string CaptionOf(int field) {
  return std::string(kFieldCaptions[static_cast<std::size_t>(field)]);
}

/// The map of columns named by the captions; refusals for a caption given twice and, unless
/// they are let be, for the columns that name none.
ColumnMap CaptionMap(const std::vector<std::string>& names, const MapOptions& options,
                     const std::string& where, std::vector<std::string>& refusals,
                     std::ostream& notes) {
  ColumnMap map;
  for (const std::string& name : names) {
    const int field = CaptionField(name);
    const auto& seen = map.field_of_column;
    if (field != 0 && std::find(seen.begin(), seen.end(), field) != seen.end()) {
      refusals.push_back(where + "the column " + CaptionOf(field) + " comes twice");
    }
    map.field_of_column.push_back(field);
  }
  map.by_captions = std::any_of(map.field_of_column.begin(), map.field_of_column.end(),
                                [](int f) { return f != 0; });
  if (!map.by_captions) return map;
  std::set<std::string> skipped;
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (map.field_of_column[c] != 0 || !options.maps.empty()) continue;
    const std::string column = names[c].empty()
                                   ? "column " + std::to_string(c + 1) + ", which has no caption"
                                   : "unknown column '" + Shown(names[c]) + "'";
    if (!options.skip_unknown) {
      refusals.push_back(where + column + " (--skip-unknown-columns leaves it out)");
    } else if (skipped.insert(names[c]).second) {
      notes << where << "skipping " << column << "\n";
    }
  }
  return map;
}

/// Gives the column of each --map its field, which no other column fills then.
void ApplyMaps(ColumnMap& map, const MapOptions& options, const std::string& where,
               std::vector<std::string>& refusals) {
  for (const std::string& option : options.maps) {
    const auto [field, column] = OptionField(option);
    const std::optional<std::size_t> found = ColumnNamed(map.names, column);
    if (!found) {
      std::string names;
      for (const std::string& name : map.names) {
        names += (names.empty() ? "'" : ", '") + Shown(name) + "'";
      }
      refusals.push_back(where + "--map " + Shown(option) + ": the header row has no column '" +
                         Shown(column) + "' (its columns: " + names + ")");
      continue;
    }
    std::replace(map.field_of_column.begin(), map.field_of_column.end(), field, 0);
    map.field_of_column[*found] = field;
    map.suffix[*found].clear();
  }
}

}  // namespace

ColumnMap MapColumns(const RecordReader& reader, const MapOptions& options,
                     std::vector<std::string>& refusals, std::ostream& notes) {
  const std::vector<std::string>& names = reader.Columns();
  const std::string where = reader.ColumnsPlace() + ": ";
  ColumnMap map;
  const std::optional<ExportColumns> known = reader.Kind().empty() ? ExportOf(names) : std::nullopt;
  if (known) {
    map.field_of_column = known->field_of;
    map.suffix = known->suffix;
    map.kind = known->kind;
  } else {
    map = CaptionMap(names, options, where, refusals, notes);
    map.suffix.assign(names.size(), "");
    if (!map.by_captions && options.maps.empty()) {
      refusals.assign(1, where +
                             "missing header row: the first row names the columns (Title, "
                             "Actors, Release Year, Format, Rating, Value), or --map "
                             "FIELD=COLUMN names them");
      map.field_of_column.clear();
      return map;
    }
    if (!map.by_captions) map.kind = "a CSV file of the columns that --map names";
  }
  map.names = names;
  if (!reader.Kind().empty() && !options.maps.empty()) {
    refusals.push_back(where + "--map names the columns of a CSV file, and this is " +
                       reader.Kind());
  } else {
    ApplyMaps(map, options, where, refusals);
  }
  map.sets = FieldsSet(options.sets);
  for (int field = 1; field <= kFieldCount; ++field) {
    if (map.sets[static_cast<std::size_t>(field)]) {
      std::replace(map.field_of_column.begin(), map.field_of_column.end(), field, 0);
    }
  }
  return map;
}

namespace {

/// The record as it will be stored, or the rule that one of its fields breaks; each field
/// cut to fit is told to `note`, after the record's `place`. `checked` is room for the work.
std::string CheckRecord(const FieldValues& values, const FieldRules& rules, ItemRecord& record,
                        const std::string& place, CheckedField& checked,
                        const std::function<void(const std::string&)>& note) {
  for (int i = 1; i <= kFieldCount; ++i) {
    CheckField(i, values[static_cast<std::size_t>(i)], rules, checked);
    if (!checked.problem.empty()) return checked.problem;
    if (checked.cut && note) note(place + ": " + CaptionOf(i) + " cut to fit (--truncate)");
    record.SetField(i, checked.cp437);
  }
  return {};
}

void CountForeign(const ForeignFields& from, ForeignFields& into) {
  for (const ForeignFields::Field& field : from.Fields()) {
    for (std::int64_t n = 0; n < field.records; ++n) into.Count(field.name);
  }
}

}  // namespace

PassResult ReadMapAndCheck(
    RecordReader& reader, const ColumnMap& map, const FieldRules& rules,
    const std::function<void(const ItemRecord&, const std::string& place)>& take,
    const std::function<void(const std::string&)>& tell,
    const std::function<void(const std::string&)>& note) {
  PassResult result;
  // Room used again by every record: a pass allocates nothing for most of them.
  SourceRecord source;
  FieldValues values;
  CheckedField checked;
  ItemRecord record;
  const std::size_t columns = map.field_of_column.size();
  while (reader.Next(source)) {
    if (!source.problem.empty()) {
      tell(source.place + ": " + source.problem);
      ++result.refused;
      break;
    }
    if (source.values.size() == 1 && source.values[0].empty()) continue;  // an empty line
    if (source.values.size() != columns) {
      tell(source.place + ": " + Counted(static_cast<std::int64_t>(source.values.size()), "field") +
           " where the header row has " + std::to_string(columns));
      ++result.refused;
      continue;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (map.sets[i]) {
        values[i].assign(*map.sets[i]);
      } else {
        values[i].clear();
      }
    }
    for (std::size_t c = 0; c < columns; ++c) {
      const int field = map.field_of_column[c];
      if (field == 0) {
        if (!source.values[c].empty()) result.foreign.Count(map.names[c]);
        continue;
      }
      std::string& value = values[static_cast<std::size_t>(field)];
      value.swap(source.values[c]);  // the reader writes its next record into this one's room
      if (!value.empty()) value += map.suffix[c];
    }
    if (const std::string why = CheckRecord(values, rules, record, source.place, checked, note);
        !why.empty()) {
      tell(source.place + ": " + why);
      ++result.refused;
      continue;
    }
    ++result.records;
    take(record, source.place);
  }
  if (const ForeignFields* foreign = reader.Foreign()) CountForeign(*foreign, result.foreign);
  return result;
}

std::int64_t SlotChoice::SlotOf(std::int64_t n) const {
  const auto reused_count = static_cast<std::int64_t>(reused.size());
  return n < reused_count ? reused[static_cast<std::size_t>(n)] : first_after + (n - reused_count);
}

SlotChoice ChooseSlots(std::int64_t slots, std::int64_t wanted,
                       const std::function<void(std::int64_t, ItemRecord&)>& read) {
  SlotChoice choice;
  choice.first_after = slots + 1;
  ItemRecord record;
  const std::int64_t last = std::min<std::int64_t>(slots, kMaxSlots);
  for (std::int64_t k = 1; k <= last && static_cast<std::int64_t>(choice.reused.size()) < wanted;
       ++k) {
    read(k, record);
    if (IsFreeSlot(record)) choice.reused.push_back(k);
  }
  choice.room = static_cast<std::int64_t>(choice.reused.size()) +
                std::max<std::int64_t>(0, kMaxSlots - slots);
  return choice;
}

}  // namespace reelbox::tool
