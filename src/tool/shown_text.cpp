#include "tool/shown_text.hpp"

#include <cstdio>

#include "text/cp437.hpp"

namespace reelbox {
namespace {

std::string Escape(const char* form, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

}  // namespace

std::string Shown(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t next = pos;
    const auto character = DecodeUtf8(bytes, next);
    if (!character) {
      shown += Escape("\\x%02x", static_cast<unsigned char>(bytes[pos]));
      ++pos;
      continue;
    }
    if (*character < 0x20 || *character == 0x7F) {
      shown += Escape("\\x%02x", static_cast<unsigned>(*character));
    } else if (*character >= 0x80 && *character < 0xA0) {
      shown += Escape("\\u%04x", static_cast<unsigned>(*character));
    } else {
      shown.append(bytes.substr(pos, next - pos));
    }
    pos = next;
  }
  return shown;
}

std::string Counted(std::int64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace reelbox
