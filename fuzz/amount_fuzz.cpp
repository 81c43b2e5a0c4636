// Any text as a Value: the amount rule, the number and money forms and the search totals
// never fail and never overflow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "activities/search_match.hpp"
#include "text/amount.hpp"
#include "text/number_form.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double amount = reelbox::AmountOf(text);
  if (!reelbox::BeginsWithNumber(text) && amount != 0) std::abort();
  if (std::isfinite(amount) && std::fabs(amount) < 3.0e38) {
    const std::string single = reelbox::NumberText(static_cast<float>(amount));
    if (single.empty() || single.back() != ' ') std::abort();
  }
  reelbox::ViewedTotals totals;
  for (int i = 0; i < 3; ++i) {
    if (!totals.Add(amount)) break;
  }
  const std::string money = reelbox::MoneyText(totals.ViewedTotal);
  if (money.size() < 18) std::abort();
  return 0;
}
