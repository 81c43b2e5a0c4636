// Any bytes as a CSV file of `reelbox-data import` read through the plan of its header row
// (the captions, the exports of IMDb and Letterboxd) and through --map options made of the
// input's first line. Every record read that a data file can hold comes back byte for byte
// from a Tellico file written of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.starts_with("PK") || bytes.starts_with("SQLite") || bytes.find('<') == 0) return 0;
  using reelbox::fuzzing::RecordsOf;
  const auto records = RecordsOf(bytes);
  // The first two columns of the header row mapped to the Title and the Value.
  const std::string_view first_line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const std::size_t comma = first_line.find(',');
  if (comma != std::string_view::npos) {
    const std::string_view rest = first_line.substr(comma + 1);
    RecordsOf(bytes, {.maps = {"Title=" + std::string(first_line.substr(0, comma)),
                               "Value=" + std::string(rest.substr(0, rest.find(',')))},
                      .sets = {"Format=Blu-ray"}});
  }
  reelbox::fuzzing::WrittenAndReadBack(records, "tellico-xml");
  return 0;
}
