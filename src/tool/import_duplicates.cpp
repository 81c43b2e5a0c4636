#include "tool/import_duplicates.hpp"

#include <algorithm>
#include <utility>

#include "store/data_file.hpp"
#include "text/text.hpp"
#include "tool/formats/field_text.hpp"

namespace reelbox::tool {
namespace {

bool ByHashThenSlot(const HeldHash& a, const HeldHash& b) {
  return a.hash != b.hash ? a.hash < b.hash : a.slot < b.slot;
}

}  // namespace

HeldTitles::HeldTitles(std::int64_t slots, std::string name, const SlotRead& read,
                       SlotRead read_again)
    : name_(std::move(name)), read_again_(std::move(read_again)) {
  ItemRecord record;
  for (std::int64_t k = 1; k <= slots; ++k) {
    read(k, record);
    if (!IsFreeSlot(record)) hashes_.push_back({TitleYearHash(record), k});
  }
  std::sort(hashes_.begin(), hashes_.end(), ByHashThenSlot);
}

std::string HeldTitles::Holder(const ItemRecord& record, std::uint64_t hash) const {
  const auto [first, last] =
      std::equal_range(hashes_.begin(), hashes_.end(), HeldHash{hash, 0},
                       [](const HeldHash& a, const HeldHash& b) { return a.hash < b.hash; });
  ItemRecord held;
  for (auto h = first; h != last; ++h) {  // in slot order: the first slot holding it names it
    read_again_(h->slot, held);
    if (SameTitleAndYear(held, record)) return "slot " + std::to_string(h->slot) + " of " + name_;
  }
  return {};
}

std::vector<std::uint64_t> SharedHashes(const std::vector<HeldHash>& held,
                                        const std::vector<std::uint64_t>& taken) {
  std::vector<std::uint64_t> in_file(held.size());
  std::transform(held.begin(), held.end(), in_file.begin(),
                 [](const HeldHash& h) { return h.hash; });
  std::sort(in_file.begin(), in_file.end());
  std::vector<std::uint64_t> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint64_t> shared;
  for (auto run = sorted.begin(); run != sorted.end();) {
    const auto after = std::upper_bound(run, sorted.end(), *run);
    if (after - run > 1 || std::binary_search(in_file.begin(), in_file.end(), *run)) {
      shared.push_back(*run);
    }
    run = after;
  }
  return shared;
}

Duplicates FindDuplicates(RecordReader& reader, const ColumnMap& map, const FieldRules& rules,
                          const std::vector<std::uint64_t>& taken, const HeldTitles& held,
                          bool skip, const std::function<void(const std::string&)>& tell) {
  Duplicates found;
  found.left_out = std::vector<bool>(taken.size(), false);
  found.kept = static_cast<std::int64_t>(taken.size());
  const std::vector<std::uint64_t> shared = SharedHashes(held.Hashes(), taken);
  if (shared.empty()) return found;
  reader.Rewind();
  DuplicateTitles earlier;  // the records of the import before, of the hashes shared
  std::size_t n = 0;
  ReadMapAndCheck(
      reader, map, rules,
      [&](const ItemRecord& record, const std::string& place) {
        const std::size_t at = n++;
        const std::uint64_t hash = TitleYearHash(record);
        if (!std::binary_search(shared.begin(), shared.end(), hash)) return;
        std::string holder = held.Holder(record, hash);
        if (holder.empty()) {
          const std::string* before = earlier.Holder(record);
          if (before == nullptr) {
            earlier.Hold(record, place);
            return;
          }
          holder = *before;
        }
        ++found.named;
        if (skip) {
          --found.kept;
          if (at < found.left_out.size()) found.left_out[at] = true;
        }
        tell(place + ": a duplicate of " + holder + ": \"" + GlyphText(Trim(record.Field(1))) +
             "\" (" + GlyphText(Trim(record.Field(3))) + ")" +
             (skip ? ", left out" : ", added all the same (--skip-duplicates leaves it out)"));
      },
      [](const std::string&) {});
  return found;
}

}  // namespace reelbox::tool
