#include "tool/record_view.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox::tool {
namespace {

/// A name as `FieldNamed` compares it: upper case, '-' and '_' as blanks.
std::string NameForm(std::string_view name) {
  std::string form = UpperAscii(Trim(name));
  std::replace_if(
      form.begin(), form.end(), [](char c) { return c == '-' || c == '_'; }, ' ');
  return form;
}

/// What a record sorts by: a number, or a text after every number.
struct SortKey {
  bool is_text;
  double number;
  std::string text;

  friend bool operator<(const SortKey& a, const SortKey& b) {
    if (a.is_text != b.is_text) return b.is_text;
    return a.is_text ? a.text < b.text : a.number < b.number;
  }
};

SortKey KeyOf(std::string_view field_text, int field) {
  const std::string_view text = Trim(field_text);
  if (field == kFieldCount) return {false, AmountOf(text), {}};
  constexpr std::size_t kLongestYear = 18;  // digits that fit a double exactly and then some
  if (field == 3 && !text.empty() && text.size() <= kLongestYear &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {false, static_cast<double>(std::stoll(std::string(text))), {}};
  }
  return {true, 0, UpperAscii(text)};
}

}  // namespace

int FieldNamed(std::string_view name) {
  const std::string form = NameForm(name);
  for (int i = 1; i <= kFieldCount; ++i) {
    if (form == UpperAscii(kFieldCaptions[static_cast<std::size_t>(i)])) return i;
  }
  return 0;
}

std::string NotACaption(std::string_view option, std::string_view name) {
  return std::string(option) + " takes a caption (Title, Actors, Release Year, Format, " +
         "Rating or Value), not '" + std::string(name) + "'";
}

std::string RecordFilter::Refusal(std::string_view condition) {
  const std::size_t equals = condition.find('=');
  if (equals == std::string_view::npos) {
    return "--where takes FIELD=TEXT, as Title=star, not '" + std::string(condition) + "'";
  }
  const std::string_view field = condition.substr(0, equals);
  if (NameForm(field) != "ANY" && FieldNamed(field) == 0) return NotACaption("--where", field);
  if (!Utf8ToCp437(condition.substr(equals + 1))) {
    return "the text of --where " + std::string(condition) +
           " holds a character that code page 437 lacks";
  }
  return {};
}

void RecordFilter::Add(std::string_view condition) {
  const std::size_t equals = condition.find('=');
  const std::string_view field = condition.substr(0, equals);
  const std::optional<std::string> text = Utf8ToCp437(condition.substr(equals + 1));
  // Every field is tested as the search tests its first one.
  conditions_.push_back({NameForm(field) == "ANY" ? 0 : FieldNamed(field),
                         SearchMatcher(1, text.value_or(std::string()))});
}

bool RecordFilter::Shows(const ItemRecord& record) const {
  FieldTexts texts;
  const auto holds = [&](const Condition& condition, int field) {
    texts[1] = SearchFieldText(record, field);
    return condition.matcher.Matches(texts);
  };
  for (const Condition& condition : conditions_) {
    bool met = false;
    for (int field = 1; field <= kFieldCount && !met; ++field) {
      if (condition.field == 0 || condition.field == field) met = holds(condition, field);
    }
    if (!met) return false;
  }
  return true;
}

bool SortsBefore(int field, std::string_view a, std::string_view b) {
  return KeyOf(a, field) < KeyOf(b, field);
}

namespace {

/// The sort key of each record with its index, in the order of the keys (stable).
std::vector<std::pair<SortKey, std::size_t>> SortedKeys(const std::vector<NumberedRecord>& records,
                                                        int field) {
  std::vector<std::pair<SortKey, std::size_t>> keys;
  keys.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    keys.emplace_back(KeyOf(records[i].record.Field(field), field), i);
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return keys;
}

}  // namespace

void SortRecords(std::vector<NumberedRecord>& records, int field) {
  const std::vector<std::pair<SortKey, std::size_t>> keys = SortedKeys(records, field);
  std::vector<NumberedRecord> sorted;
  sorted.reserve(records.size());
  for (const auto& key : keys) sorted.push_back(records[key.second]);
  records = std::move(sorted);
}

std::vector<std::int64_t> SortPlaces(const std::vector<NumberedRecord>& records, int field) {
  const std::vector<std::pair<SortKey, std::size_t>> keys = SortedKeys(records, field);
  std::vector<std::int64_t> places(records.size());
  std::int64_t place = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i - 1].first < keys[i].first) ++place;
    places[keys[i].second] = place;
  }
  return places;
}

void RecordView::ForEach(
    DataFile& file, const std::function<bool(std::int64_t slot, const ItemRecord&)>& visit) const {
  const std::int64_t count = file.CountSlots();
  ItemRecord record;
  if (sort_field == 0) {
    for (std::int64_t k = 1; k <= count; ++k) {
      file.ReadSlot(k, record);
      if (!IsFreeSlot(record) && filter.Shows(record) && !visit(k, record)) return;
    }
    return;
  }
  for (const std::int64_t slot : SlotsInOrder(file)) {
    file.ReadSlotAlone(slot, record);
    if (!visit(slot, record)) return;
  }
}

std::vector<std::int64_t> RecordView::SlotsInOrder(DataFile& file) const {
  // Only the sort keys are kept, with their slots; each record is read again when its turn
  // comes, so that the memory taken is that of the keys, not of the records. The texts lie
  // one after another in one string, so that a key takes no allocation of its own.
  struct SlotKey {
    double number;
    std::uint32_t text_at;
    std::uint8_t text_size;  // a field's text is at most 60 bytes
    bool is_text;
    std::int64_t slot;
  };
  std::vector<SlotKey> keys;
  std::string texts;
  const std::int64_t count = file.CountSlots();
  ItemRecord record;
  for (std::int64_t k = 1; k <= count; ++k) {
    file.ReadSlot(k, record);
    if (IsFreeSlot(record) || !filter.Shows(record)) continue;
    const SortKey key = KeyOf(record.Field(sort_field), sort_field);
    keys.push_back({key.number, static_cast<std::uint32_t>(texts.size()),
                    static_cast<std::uint8_t>(key.text.size()), key.is_text, k});
    texts += key.text;
  }
  const auto text_of = [&](const SlotKey& key) {
    return std::string_view(texts).substr(key.text_at, key.text_size);
  };
  // As SortKey orders them; records of equal keys in slot order, as they were read.
  std::sort(keys.begin(), keys.end(), [&](const SlotKey& a, const SlotKey& b) {
    if (a.is_text != b.is_text) return b.is_text;
    if (a.is_text) {
      const int order = text_of(a).compare(text_of(b));
      if (order != 0) return order < 0;
    } else if (a.number != b.number) {
      return a.number < b.number;
    }
    return a.slot < b.slot;
  });
  std::vector<std::int64_t> slots;
  slots.reserve(keys.size());
  for (const SlotKey& key : keys) slots.push_back(key.slot);
  return slots;
}

std::string SortFieldRefusal(const std::string& name) {
  return FieldNamed(name) != 0 ? "" : NotACaption("--sort", name);
}

std::string ConditionRefusal(const std::string& condition) {
  return RecordFilter::Refusal(condition);
}

RecordView ViewAskedFor(const CommandLine& parsed) {
  RecordView view;
  for (const std::string& condition : parsed.Values("--where")) view.filter.Add(condition);
  if (parsed.Has("--sort")) view.sort_field = FieldNamed(parsed.Value("--sort", ""));
  return view;
}

}  // namespace reelbox::tool
