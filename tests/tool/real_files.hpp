#pragma once

// What the tests of reelbox-data on real files share: the users nobody and nogroup, a CSV
// file of numbered rows, and what of a file an import must keep or put back.

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/data_files.hpp"

namespace reelbox::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

/// A CSV file of `count` rows, "Added 1", "Added 2", ...
inline std::string RowsCsv(int count) {
  std::string csv = "Title,Value\n";
  for (int i = 1; i <= count; ++i)
    csv += "Added " + std::to_string(i) + "," + std::to_string(i) + "\n";
  return csv;
}

/// What of a file an import must keep, or put back: its bytes and what `stat` tells.
struct FileState {
  std::string bytes;
  struct stat info {};
};

inline FileState StateOf(const std::filesystem::path& path) {
  FileState state;
  state.bytes = FileBytes(path);
  ::stat(path.c_str(), &state.info);
  return state;
}

/// What differs between two states of a file, in words; empty when nothing does (the time
/// of the last change of status, which no program can put back, aside).
inline std::string Differences(const FileState& before, const FileState& after) {
  std::string told;
  if (after.bytes != before.bytes) {
    told += "bytes (" + std::to_string(before.bytes.size()) + " before, " +
            std::to_string(after.bytes.size()) + " after); ";
  }
  if (after.info.st_ino != before.info.st_ino) told += "inode; ";
  if (after.info.st_uid != before.info.st_uid || after.info.st_gid != before.info.st_gid)
    told += "owner; ";
  if (after.info.st_mode != before.info.st_mode) told += "mode; ";
  if (after.info.st_nlink != before.info.st_nlink) told += "links; ";
  if (after.info.st_mtim.tv_sec != before.info.st_mtim.tv_sec ||
      after.info.st_mtim.tv_nsec != before.info.st_mtim.tv_nsec)
    told += "time of change; ";
  return told;
}

/// The names in a directory, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace reelbox::testing
