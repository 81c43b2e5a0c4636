#include "store/item_record.hpp"

#include <algorithm>

namespace reelbox {

std::string_view ItemRecord::Field(int index) const {
  return {reinterpret_cast<const char*>(bytes.data()) +
              static_cast<std::size_t>(index - 1) * kFieldWidth,
          kFieldWidth};
}

void ItemRecord::SetField(int index, std::string_view text) {
  auto field = bytes.begin() +
               static_cast<std::ptrdiff_t>(static_cast<std::size_t>(index - 1) * kFieldWidth);
  const std::size_t kept = std::min(text.size(), kFieldWidth);
  std::copy_n(text.begin(), kept, field);
  std::fill(field + static_cast<std::ptrdiff_t>(kept),
            field + static_cast<std::ptrdiff_t>(kFieldWidth), ' ');
}

}  // namespace reelbox
