#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_record.hpp"

namespace reelbox {

/// The first byte of a removed record's slot.
inline constexpr std::uint8_t EmptyMarker = 254;
/// The most slots a data file may hold.
inline constexpr int kMaxSlots = 32000;

/// True when a record's first byte is the `EmptyMarker`: its slot is free.
bool IsFreeSlot(const ItemRecord& record);

/// True when a Title, leading blanks aside, begins with the `EmptyMarker`: stored, it would
/// read as a removed record (adding would reuse its slot, the search would pass it over), so
/// no such Title is ever stored.
bool TitleLooksRemoved(std::string_view title);

/// The number of slots in a file of `bytes` bytes: bytes / 360 rounded to the nearest whole
/// number, a half going to the even neighbour (540 bytes count 2, 900 count 2, 1000 count 3).
int SlotsInLength(std::uint64_t bytes);

/// The data file: a headerless file of 360-byte slots, slot k at bytes (k - 1) x 360 to
/// k x 360 - 1. The one owner of the file's bytes. Failures are thrown as `PlatformError`.
class DataFile {
 public:
  /// Faults a test can ask for, each a platform error number (0 for none).
  struct Faults {
    int open = 0;          // opening fails
    int write = 0;         // a write fails ...
    int writes_before = 0; // ... after this many writes have gone well
    bool read_only = false;  // the file can only be read
  };

  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  /// Opens `path` for reading and writing; a missing file is created empty, an existing one
  /// is never truncated, and a file that can only be read is opened for reading (a later
  /// write then fails). Afterwards `PastEnd` is false.
  void Open(const std::string& path);
  /// Opens an existing file for reading only; a missing file is an error, not created.
  void OpenForReading(const std::string& path);
  /// The file's length in bytes.
  std::uint64_t Length() const;
  /// The number of slots (see `SlotsInLength`).
  int CountSlots() const;
  /// Reads slot `k` into `record`. When fewer than 360 bytes are there, the bytes found come
  /// first, zero bytes fill the rest and `PastEnd` becomes true; a full read makes it false.
  void ReadSlot(int k, ItemRecord& record);
  /// True when the latest `ReadSlot` found fewer than 360 bytes.
  bool PastEnd() const { return past_end_; }
  /// Writes all 360 bytes of `record` into slot `k`; a slot past the end extends the file.
  /// A write that fails leaves no part of the slot behind.
  void WriteSlot(int k, const ItemRecord& record);
  /// Closes the file, first flushing what was written to the disk; closing a file that is
  /// not open does nothing.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  void InjectFaults(const Faults& faults) { faults_ = faults; }

 private:
  friend class DataFileUpdate;
  void Adopt(int fd);
  void Release();

  int fd_ = -1;
  bool read_only_ = false;
  bool written_ = false;
  bool past_end_ = false;
  int writes_ = 0;
  Faults faults_;
  // Slots read ahead: bytes of the file from slot `cached_first_` on.
  std::vector<std::uint8_t> cache_;
  int cached_first_ = 0;
};

/// A change to a data file made in one step: the file's bytes are copied to a new file
/// beside it, the change is written there, and `Commit` puts the copy in the file's place,
/// so that a crash or a full disk part way leaves the file as it was. Without `Commit` the
/// copy is removed.
class DataFileUpdate {
 public:
  /// Starts the change of `path` (a missing file starts empty).
  explicit DataFileUpdate(const std::string& path);
  ~DataFileUpdate();
  DataFileUpdate(const DataFileUpdate&) = delete;
  DataFileUpdate& operator=(const DataFileUpdate&) = delete;

  /// The copy, open for reading and writing.
  DataFile& file() { return copy_; }
  /// Flushes the copy to the disk and renames it over the file.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  DataFile copy_;
  bool committed_ = false;
};

}  // namespace reelbox
