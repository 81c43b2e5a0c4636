#include "support/data_files.hpp"

#include <fstream>
#include <sstream>

namespace reelbox::testing {

ItemRecord MakeRecord(const Fields& fields) {
  ItemRecord record;
  for (int i = 0; i < kFieldCount; ++i) record.SetField(i + 1, fields[static_cast<std::size_t>(i)]);
  return record;
}

ItemRecord RemovedRecord() { return MakeRecord({"\xFE Empty", "", "", "", "", ""}); }

std::string RecordBytes(const ItemRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

void WriteDataFile(const std::filesystem::path& path, const std::vector<ItemRecord>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const ItemRecord& r : records) out << RecordBytes(r);
}

void WriteNumberedFile(const std::filesystem::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i) {
    out << RecordBytes(MakeRecord({"Title " + std::to_string(i), "Actor", "1999", "VHS", "PG", "1"}));
  }
}

void SizedFile(const std::filesystem::path& path, std::uintmax_t bytes) {
  std::ofstream(path).close();
  std::filesystem::resize_file(path, bytes);
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SlotBytes(const std::filesystem::path& path, int k) {
  const std::string all = FileBytes(path);
  const std::size_t start = static_cast<std::size_t>(k - 1) * kSlotSize;
  return start >= all.size() ? std::string() : all.substr(start, kSlotSize);
}

}  // namespace reelbox::testing
