// Any bytes as a Tellico file for `reelbox-data import`: bare XML, and the same bytes zipped
// as a .tc file; raw bytes that begin as a zip archive reach the zip reader as they are.
// Every record read that a data file can hold comes back byte for byte from a Tellico file
// written of it, bare and zipped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format_fuzz.hpp"
#include "tool/formats/zip_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using reelbox::fuzzing::RecordsOf;
  const auto records = RecordsOf(bytes);
  if (!bytes.starts_with("PK")) RecordsOf(reelbox::tool::ZipArchiveOf("tellico.xml", bytes));
  reelbox::fuzzing::WrittenAndReadBack(records, "tellico-xml");
  reelbox::fuzzing::WrittenAndReadBack(records, "tellico");
  return 0;
}
