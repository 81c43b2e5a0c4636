#include "tool/import_steps.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "store/data_file.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "tool/csv_records.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

constexpr std::size_t kLongestValue = 7;
constexpr char kZeroByteMark[] = "\xE2\x90\x80";  // U+2400, as export writes a zero byte
constexpr char kVerbatimTakesIt[] = " (--verbatim takes it as it is)";
constexpr char kRemovedMark[] = "\xE2\x96\xA0";  // the glyph of the mark of a removed record

std::string CaptionOf(int field) {
  return std::string(kFieldCaptions[static_cast<std::size_t>(field)]);
}

/// The field in code page 437, or the rule of adding records that it breaks (with
/// `verbatim`, only what no slot can hold or what export never writes).
std::string FieldProblem(int index, const std::string& utf8, bool verbatim, std::string& cp437) {
  const std::string caption = CaptionOf(index);
  cp437.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[pos]);
    if (lead >= 0x20 && lead < 0x7F) {  // printable ASCII, most of a field, is itself
      cp437 += static_cast<char>(lead);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return caption + " is not UTF-8";
    const auto shown = [&] { return Shown(std::string_view(utf8).substr(start, pos - start)); };
    // A control character in the file is refused; a glyph ("§", "☺") is the character it
    // draws, as when it is typed in REELBOX.
    if (*character < 0x20 || *character == 0x7F) {
      return caption + " holds a control character (" + shown() + ")";
    }
    if (*character == 0x2400) {
      if (!verbatim)
        return caption + " holds " + kZeroByteMark + ", a zero byte" + kVerbatimTakesIt;
      cp437 += '\0';
      continue;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*character);
    if (!byte) return caption + " holds a character that code page 437 lacks: " + shown();
    cp437 += static_cast<char>(*byte);
  }
  if (cp437.size() > kFieldWidth) return caption + " is longer than 60 characters";
  if (index == 1 && !cp437.empty() && static_cast<std::uint8_t>(cp437[0]) == EmptyMarker) {
    return caption + " begins with " + kRemovedMark + ", the mark of a removed record";
  }
  if (verbatim) return {};
  if (cp437.find('"') != std::string::npos)
    return caption + " holds a double quote" + kVerbatimTakesIt;
  if (index == kFieldCount && TrimTrailing(cp437).size() > kLongestValue) {
    return caption + " is longer than 7 characters" + kVerbatimTakesIt;
  }
  if (index == 1 && TrimTrailing(cp437).empty()) return caption + " is blank" + kVerbatimTakesIt;
  if (index == 1 && TitleLooksRemoved(cp437)) {
    return caption + " begins with " + kRemovedMark + ", the mark of a removed record" +
           kVerbatimTakesIt;
  }
  return {};
}

/// The record as it will be stored, or the rule that one of its fields breaks.
std::string CheckRecord(const FieldValues& values, const CheckRules& rules, ItemRecord& record) {
  std::string cp437;
  for (int i = 1; i <= kFieldCount; ++i) {
    const std::string why =
        FieldProblem(i, values[static_cast<std::size_t>(i)], rules.verbatim, cp437);
    if (!why.empty()) return why;
    record.SetField(i, cp437);
  }
  return {};
}

}  // namespace

ColumnMap MapColumns(const RecordReader& reader, bool skip_unknown,
                     std::vector<std::string>& refusals, std::ostream& notes) {
  ColumnMap map;
  const std::vector<std::string>& names = reader.Columns();
  const std::string where = reader.ColumnsPlace() + ": ";
  for (const std::string& name : names) {
    const int field = CaptionField(name);
    const auto& seen = map.field_of_column;
    if (field != 0 && std::find(seen.begin(), seen.end(), field) != seen.end()) {
      refusals.push_back(where + "the column " + CaptionOf(field) + " comes twice");
    }
    map.field_of_column.push_back(field);
  }
  if (std::all_of(map.field_of_column.begin(), map.field_of_column.end(),
                  [](int f) { return f == 0; })) {
    refusals.assign(1, where +
                           "missing header row: the first row names the columns (Title, Actors, "
                           "Release Year, Format, Rating, Value)");
    map.field_of_column.clear();
    return map;
  }
  std::set<std::string> skipped;
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (map.field_of_column[c] != 0) continue;
    const std::string column = names[c].empty()
                                   ? "column " + std::to_string(c + 1) + ", which has no caption"
                                   : "unknown column '" + Shown(names[c]) + "'";
    if (!skip_unknown) {
      refusals.push_back(where + column + " (--skip-unknown-columns leaves it out)");
    } else if (skipped.insert(names[c]).second) {
      notes << where << "skipping " << column << "\n";
    }
  }
  return map;
}

PassResult ReadMapAndCheck(RecordReader& reader, const ColumnMap& map, const CheckRules& rules,
                           const std::function<void(const ItemRecord&)>& take,
                           const std::function<void(const std::string&)>& tell) {
  PassResult result;
  SourceRecord source;
  FieldValues values;
  ItemRecord record;
  const std::size_t columns = map.field_of_column.size();
  while (reader.Next(source)) {
    const std::string where = source.place + ": ";
    if (!source.problem.empty()) {
      tell(where + source.problem);
      ++result.refused;
      break;
    }
    if (source.values.size() == 1 && source.values[0].empty()) continue;  // an empty line
    if (source.values.size() != columns) {
      tell(where + Counted(static_cast<std::int64_t>(source.values.size()), "field") +
           " where the header row has " + std::to_string(columns));
      ++result.refused;
      continue;
    }
    for (std::string& value : values) value.clear();
    for (std::size_t c = 0; c < columns; ++c) {
      const int field = map.field_of_column[c];
      if (field != 0) values[static_cast<std::size_t>(field)] = std::move(source.values[c]);
    }
    if (const std::string why = CheckRecord(values, rules, record); !why.empty()) {
      tell(where + why);
      ++result.refused;
      continue;
    }
    ++result.records;
    take(record);
  }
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
