// Any bytes as a compiled terminfo entry (the file of TERM's entry is outside bytes): the
// reading of cursor addressing ends, tells only of bytes that begin with one of the two magic
// numbers and hold the six counts of the header, and reads nothing past what it was given,
// so more bytes after an entry it could read change nothing. The seeds are real entries
// (ncurses-base): xterm-256color in the format of 32-bit numbers, the others in the older
// one, dumb without cursor addressing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/posix_environment.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  const std::optional<bool> cup = reelbox::TerminfoHasCursorAddress(entry);
  if (!cup) return 0;
  if (size < 12) std::abort();
  const unsigned magic = data[0] | static_cast<unsigned>(data[1]) << 8;
  if (magic != 0432 && magic != 01036) std::abort();
  const std::string longer = std::string(entry) + std::string(64, '\xff');
  if (reelbox::TerminfoHasCursorAddress(longer) != cup) std::abort();
  return 0;
}
