#pragma once

#include <string>

namespace reelbox {

/// `count` copies of the code page 437 character `code` (0 blanks a cell in the current
/// colours, 196 is a single rule, 205 a double rule, 219 a full block, ...).
inline std::string Chars(int count, int code) {
  return std::string(static_cast<std::size_t>(count < 0 ? 0 : count), static_cast<char>(code));
}

}  // namespace reelbox
