// Any bytes as a GCstar file for `reelbox-data import`. Every record read that a data file
// can hold comes back byte for byte from a GCstar file written of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  reelbox::fuzzing::WrittenAndReadBack(reelbox::fuzzing::RecordsOf(bytes), "gcstar");
  return 0;
}
