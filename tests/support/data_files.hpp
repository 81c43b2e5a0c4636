#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "store/item_record.hpp"

namespace reelbox::testing {

/// The six field texts of a record.
using Fields = std::array<std::string, 6>;

/// A record as the program stores it: each text cut or blank-padded to 60 characters.
ItemRecord MakeRecord(const Fields& fields);
/// A removed record: character 254 and " Empty", then blanks.
ItemRecord RemovedRecord();
/// A data file holding these records, slot after slot.
void WriteDataFile(const std::filesystem::path& path, const std::vector<ItemRecord>& records);
/// A data file of `count` records in use ("Title 1", "Title 2", ...).
void WriteNumberedFile(const std::filesystem::path& path, int count);
/// A file of `bytes` bytes (zeros), made without writing them: the slot count reads the size.
void SizedFile(const std::filesystem::path& path, std::uintmax_t bytes);
/// The bytes of a file.
std::string FileBytes(const std::filesystem::path& path);
/// The 360 bytes of slot `k` of a file.
std::string SlotBytes(const std::filesystem::path& path, int k);
/// The bytes of a record.
std::string RecordBytes(const ItemRecord& record);

}  // namespace reelbox::testing
