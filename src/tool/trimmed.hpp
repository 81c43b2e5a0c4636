#pragma once

#include <string>
#include <string_view>

namespace reelbox::tool {

/// A field without its trailing blanks, as the commands write and check it.
inline std::string Trimmed(std::string_view field) {
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

}  // namespace reelbox::tool
