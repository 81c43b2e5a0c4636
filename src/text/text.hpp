#pragma once

#include <string>
#include <string_view>

namespace reelbox {

// Small helpers for code page 437 text, one home for each.

/// `count` copies of the code page 437 character `code` (0 blanks a cell in the current
/// colours, 196 is a single rule, 205 a double rule, 219 a full block, ...).
inline std::string Chars(int count, int code) {
  return std::string(static_cast<std::size_t>(count < 0 ? 0 : count), static_cast<char>(code));
}

/// The letters a to z as A to Z; every other byte, those above 127 included, as it is.
/// Without a branch, so that a loop over a field upper-cases many bytes at a time.
constexpr char UpperAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return static_cast<char>(byte ^ (static_cast<unsigned char>(byte - 'a') < 26 ? 0x20 : 0));
}

/// A text with the letters a to z as A to Z.
inline std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

/// The text without its trailing blanks (only the blank, 32, counts).
constexpr std::string_view TrimTrailing(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

/// The text without its leading blanks.
constexpr std::string_view TrimLeading(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

/// The text without its leading and trailing blanks.
constexpr std::string_view Trim(std::string_view text) { return TrimTrailing(TrimLeading(text)); }

}  // namespace reelbox
