// Any text as UTF-8 input: what becomes code page 437 turns back into the same characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/cp437.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto cp437 = reelbox::Utf8ToCp437(text);
  if (cp437) {
    if (cp437->size() > text.size()) std::abort();
    // Byte 0 is drawn as a blank; every other byte comes back as it was typed.
    if (cp437->find('\0') == std::string::npos) {
      const auto again = reelbox::Utf8ToCp437(reelbox::Cp437ToUtf8(*cp437));
      if (!again || *again != *cp437) std::abort();
    }
  }
  // Shown as glyphs, one for each character or stray byte: never more than the bytes, and
  // just as `Utf8ToCp437` gives it where that can.
  const std::string shown = reelbox::Utf8ToCp437Shown(text);
  if (shown.size() > text.size()) std::abort();
  if (cp437 && shown != *cp437) std::abort();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    if (!reelbox::DecodeUtf8(text, pos)) {
      if (pos != before) std::abort();  // a failed decode leaves the position alone
      ++pos;
    } else if (pos <= before) {
      std::abort();
    }
  }
  return 0;
}
