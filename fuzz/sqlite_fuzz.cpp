// Any bytes after the header of a SQLite database, as a database for `reelbox-data import`,
// read only through its table of the records. Every record read that a data file can hold
// comes back byte for byte from a database written of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.starts_with(std::string_view("SQLite format 3\0", 16))) {
    bytes.insert(0, std::string_view("SQLite format 3\0", 16));
  }
  reelbox::fuzzing::WrittenAndReadBack(reelbox::fuzzing::RecordsOf(bytes), "sqlite");
  return 0;
}
