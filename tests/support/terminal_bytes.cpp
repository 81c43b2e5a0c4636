#include "support/terminal_bytes.hpp"

namespace reelbox::testing {

std::string FirstStrayControlByte(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      // The choice of ASCII or the line-drawing set for the characters that follow.
      if (i + 2 < bytes.size() && bytes[i + 1] == '(' &&
          (bytes[i + 2] == '0' || bytes[i + 2] == 'B')) {
        i += 2;
        continue;
      }
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        return "an escape that starts no control sequence at byte " + std::to_string(i);
      }
      std::size_t j = i + 2;
      while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) < 0x40 ||
                                  static_cast<unsigned char>(bytes[j]) > 0x7E)) {
        const auto p = static_cast<unsigned char>(bytes[j]);
        if (p < 0x20)
          return "control byte " + std::to_string(p) + " inside a sequence at byte " +
                 std::to_string(j);
        ++j;
      }
      i = j;
      continue;
    }
    if ((c < 0x20 && c != 0x07) || c == 0x7F) {
      return "control byte " + std::to_string(c) + " at byte " + std::to_string(i);
    }
  }
  return {};
}

std::vector<int> SgrParameters(const std::string& bytes) {
  std::vector<int> parameters;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    int value = 0;
    for (std::size_t k = i + 2; k <= end; ++k) {
      if (k == end || bytes[k] == ';') {
        parameters.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[k] - '0');
      }
    }
  }
  return parameters;
}

}  // namespace reelbox::testing
