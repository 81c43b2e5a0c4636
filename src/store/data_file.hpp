#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/unique_fd.hpp"
#include "store/file_lock.hpp"
#include "store/item_record.hpp"
#include "store/journal.hpp"
#include "text/text.hpp"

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
constexpr bool TitleLooksRemoved(std::string_view title) {
  const std::string_view text = TrimLeading(title);
  return !text.empty() && static_cast<std::uint8_t>(text[0]) == EmptyMarker;
}

/// The number of slots in a file of `bytes` bytes: bytes / 360 rounded to the nearest whole
/// number, a half going to the even neighbour (540 bytes count 2, 900 count 2, 1000 count 3).
std::int64_t SlotsInLength(std::uint64_t bytes);

/// What a program took a slot to hold when it chose to write it, looked at again just before
/// the write, under the exclusive lock: another program (one that takes no locks, such as
/// `cp backup.dat VIDEO1.DAT`, which keeps the file and rewrites its bytes) may have put a
/// record there meanwhile, and a write over it would lose that record without a word.
class SlotSeen {
 public:
  /// Whatever the slot holds, it is written.
  static SlotSeen Anything() { return SlotSeen(Kind::kAnything, 0, {}); }
  /// A removed record's slot: its first byte is still the `EmptyMarker`.
  static SlotSeen Free() { return SlotSeen(Kind::kFree, 0, {}); }
  /// The slot at the end of the file, when the file was `length` bytes long: it still is.
  static SlotSeen EndOfFile(std::uint64_t length) { return SlotSeen(Kind::kEndOfFile, length, {}); }
  /// The slot still reads as `record` did (zero bytes for what the file lacks of it).
  static SlotSeen Holding(const ItemRecord& record) { return SlotSeen(Kind::kHolding, 0, record); }

  /// Whether nothing is to be looked at.
  bool IsAnything() const { return kind_ == Kind::kAnything; }
  /// Whether the slot, as it reads now in a file of `length` bytes, is as it was seen.
  bool Matches(const ItemRecord& now, std::uint64_t length) const;

 private:
  enum class Kind { kAnything, kFree, kEndOfFile, kHolding };
  SlotSeen(Kind kind, std::uint64_t length, const ItemRecord& record)
      : kind_(kind), length_(length), record_(record) {}
  Kind kind_;
  std::uint64_t length_;
  ItemRecord record_;
};

/// The data file: a headerless file of 360-byte slots, slot k at bytes (k - 1) x 360 to
/// k x 360 - 1. The one owner of the file's bytes. Failures are thrown as `PlatformError`.
///
/// Only a regular file (a symbolic link is followed) is opened: a directory, a device, a
/// FIFO or a socket is the error "Bad file name", found without blocking and, for a device,
/// without opening it at all. The file is locked as `FileLock` tells while it is open. Every
/// slot write first checks that the path still names the file opened, that the slot lies
/// within the file's length or right after it, and that the slot still holds what the caller
/// saw there (`SlotSeen`), so that nothing goes into a file that another program replaced,
/// cut short or rewrote meanwhile ("File changed by another program").
class DataFile {
 public:
  /// Faults a test can ask for, each a platform error number (0 for none).
  struct Faults {
    int open = 0;            // opening fails
    int write = 0;           // a write fails ...
    int writes_before = 0;   // ... after this many writes have gone well
    bool read_only = false;  // the file can only be read
    int flush = 0;           // flushing what was written, when the file is closed, fails
  };

  /// Where the stored bytes of a file lie, around holes (runs of zero bytes that the file
  /// system keeps no storage for, as in a file sized by truncate): slots `first` up to
  /// before `end` may hold stored bytes; the slots before `first` lie wholly in a hole.
  struct StoredSlots {
    std::int64_t first;
    std::int64_t end;
  };

  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  /// Opens `path` for reading and writing; a missing file is created empty, an existing one
  /// is never truncated, and a file that can only be read is opened for reading (a later
  /// write then fails). Afterwards `PastEnd` is false.
  void Open(const std::string& path, FileLock lock = FileLock::kNone);
  /// Opens `path` as `Open` does, except that a file that cannot be written (a read-only
  /// file or file system) is an error here, before anything is typed for it.
  void OpenForWriting(const std::string& path, FileLock lock = FileLock::kWriteSession);
  /// Opens an existing file for reading only; a missing file is an error, not created.
  void OpenForReading(const std::string& path, FileLock lock = FileLock::kShared);
  /// Opens an open descriptor (standard input) for reading only, `name` standing for it in
  /// messages. A regular file is read whole, in place, under `lock`; anything else (a pipe, a
  /// terminal, a device) is read to its end first, into an unnamed temporary file, so that a
  /// stream of any length reads as a file of that length.
  void OpenForReading(UniqueFd fd, const std::string& name, FileLock lock = FileLock::kShared);
  /// The file's length in bytes.
  std::uint64_t Length() const;
  /// The number of slots (see `SlotsInLength`).
  std::int64_t CountSlots() const;
  /// Reads slot `k` into `record`. When fewer than 360 bytes are there, the bytes found come
  /// first, zero bytes fill the rest and `PastEnd` becomes true; a full read makes it false.
  void ReadSlot(std::int64_t k, ItemRecord& record);
  /// Reads slot `k` as `ReadSlot` does, but only that slot, without reading ahead: for reads
  /// out of slot order (the records of a file in the order of a field).
  void ReadSlotAlone(std::int64_t k, ItemRecord& record);
  /// The slots from `k` on that are whole in the file, as many as one read ahead brings in
  /// and at most `most`: their bytes where they lie (`kSlotSize` bytes a slot), read as
  /// `ReadSlot` reads them and valid until the file is next read, written or closed. Empty
  /// when slot `k` is not whole in the file (`ReadSlot` then reads what there is of it).
  /// After a run that is not empty, `PastEnd` is false.
  std::span<const std::uint8_t> ReadSlotsInPlace(std::int64_t k, std::int64_t most);
  /// True when the latest `ReadSlot` found fewer than 360 bytes.
  bool PastEnd() const { return past_end_; }
  /// Writes all 360 bytes of `record` into slot `k`, when it still holds what `seen` says;
  /// the slot right after the end extends the file. In a write session the file is held
  /// exclusively for the write (readers are waited for a moment). A write that fails leaves
  /// no part of the slot behind.
  void WriteSlot(std::int64_t k, const ItemRecord& record,
                 const SlotSeen& seen = SlotSeen::Anything());
  /// Before a record read ahead is shown: throws "File changed by another program" unless
  /// the path still names the file opened, and tells whether slot `k` still holds what was
  /// read ahead of it. When it does not, the read-ahead is dropped: the slot is read afresh.
  bool StillAsReadAhead(std::int64_t k);
  /// Drops the slots read ahead: the next read goes to the file.
  void DropReadAhead() { cache_.clear(); }
  /// How long a slot write of a write session waits for readers to finish (a few seconds).
  void SetReaderWait(std::chrono::milliseconds wait) { reader_wait_ = wait; }
  /// From slot `k` on: where stored bytes may lie. Where the file system cannot tell, every
  /// slot may hold stored bytes (`first` is `k`).
  StoredSlots StoredSlotsFrom(std::int64_t k) const;
  /// Closes the file, first flushing what was written to the disk; closing a file that is
  /// not open does nothing.
  void Close();
  bool IsOpen() const { return static_cast<bool>(fd_); }
  /// What the latest open by path did about the journal of an update stopped part way
  /// (`PutBackJournal`), told once: afterwards it gives kNone until another open finds one.
  JournalFound TakeJournalFound() { return std::exchange(journal_found_, JournalFound::kNone); }

  void InjectFaults(const Faults& faults) { faults_ = faults; }

 private:
  friend class DataFileUpdate;
  enum class Access { kReadWriteOrRead, kReadWrite, kReadWriteExisting, kRead };
  void OpenPath(const std::string& path, Access access, FileLock lock);
  void Adopt(UniqueFd fd);
  void ReadAheadFrom(std::int64_t k);
  /// Throws "was replaced or removed" unless `path_` still names the file opened.
  void CheckStillNamed() const;
  void CheckStillTheFile(std::int64_t k) const;
  void CheckStillAsSeen(std::int64_t k, const SlotSeen& seen) const;
  void Release();

  UniqueFd fd_;
  bool read_only_ = false;
  bool written_ = false;
  bool past_end_ = false;
  int writes_ = 0;
  Faults faults_;
  FileLock lock_ = FileLock::kNone;  // the lock held on the file
  std::chrono::milliseconds reader_wait_{3000};
  // The path opened and the file it named then; empty for a file not opened by path.
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  JournalFound journal_found_ = JournalFound::kNone;
  // Slots read ahead: bytes of the file from slot `cached_first_` on.
  std::vector<std::uint8_t> cache_;
  std::int64_t cached_first_ = 0;
};

}  // namespace reelbox
