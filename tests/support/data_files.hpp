#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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
/// Gives the file at `path` the bytes of the file at `from`, in place, as `cp FROM PATH` does:
/// the same file (device and inode) as before, truncated and written again, so that only
/// its bytes tell that it changed.
void CopyInPlace(const std::filesystem::path& from, const std::filesystem::path& path);
/// A data file of `count` records in use ("Title 1", "Title 2", ...).
void WriteNumberedFile(const std::filesystem::path& path, int count);
/// A file of `bytes` bytes (zeros), made without writing them: the slot count reads the size.
void SizedFile(const std::filesystem::path& path, std::uintmax_t bytes);
/// The bytes of a file (empty when it is missing).
std::string FileBytes(const std::filesystem::path& path);
/// The 360 bytes of slot `k` of a file.
std::string SlotBytes(const std::filesystem::path& path, int k);
/// The bytes of a record.
std::string RecordBytes(const ItemRecord& record);

/// A path in a directory that is not a regular file, named as CREATE accepts a name.
struct NotRegularFile {
  const char* kind;  // "a symbolic link to /dev/zero", "a FIFO", ...
  std::string name;  // "ZERO.DAT", "PIPE.DAT", ...
};
/// Makes, in `directory`, a symbolic link to /dev/zero, a FIFO, a directory, a socket and a
/// symbolic link to a directory, and gives them.
std::vector<NotRegularFile> MakeNotRegularFiles(const std::filesystem::path& directory);

/// Keeps a test from hanging on a FIFO that the code under test opens for reading: when the
/// guard still lives after `limit`, it opens the FIFO for writing, again and again, so that
/// a reader blocked in opening it goes on. `Fired` tells whether it had to.
class FifoGuard {
 public:
  explicit FifoGuard(const std::filesystem::path& fifo,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
  ~FifoGuard();
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace reelbox::testing
