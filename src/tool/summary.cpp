#include "tool/summary.hpp"

#include <algorithm>
#include <optional>

#include "text/amount.hpp"
#include "text/text.hpp"
#include "tool/record_view.hpp"

namespace reelbox::tool {

void Tally::Add(double amount) {
  ++records;
  if (overflow) return;
  const std::optional<Currency> total = AddToTotal({ten_thousandths}, amount);
  if (!total) {
    overflow = true;
    return;
  }
  ten_thousandths = total->ten_thousandths;
}

void Grouping::Add(const ItemRecord& record, double amount) {
  const std::string_view text = Trim(record.Field(field));
  Group& group = groups[UpperAscii(text)];
  if (group.tally.records == 0) group.text = text;
  group.tally.Add(amount);
}

std::vector<const Group*> Grouping::InOrder() const {
  std::vector<const Group*> order;
  for (const auto& entry : groups) order.push_back(&entry.second);
  std::stable_sort(order.begin(), order.end(), [&](const Group* a, const Group* b) {
    if (a->text.empty() != b->text.empty()) return b->text.empty();  // blanks last
    return SortsBefore(field, a->text, b->text);
  });
  return order;
}

std::vector<Grouping> SummaryGroupings(int only_field) {
  if (only_field != 0) return {{only_field, {}}};
  return {{4, {}}, {5, {}}, {3, {}}};
}

}  // namespace reelbox::tool
