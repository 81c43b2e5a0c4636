#pragma once

#include <chrono>
#include <optional>

namespace reelbox {

/// The advisory locks held on a data file while it is open, so that two programs never
/// write one file at once and nobody reads a slot while it is being written. Two locks take
/// part, both tied to the open file (not to the process), so that two opens in one process
/// meet as two programs do:
///
/// - The file lock (`flock` on the whole file) is shared by everyone who has the file open,
///   readers and writers alike, and exclusive only while slots are written: for the moment
///   of one slot write (ADD and the record browser), or from the start to the end of an
///   update of many slots (`reelbox-data import`).
/// - The session lock (an open-file-description byte-range lock, `F_OFD_SETLK`, on one byte
///   far past any data, so that it covers no data and meets no file lock) keeps writers
///   apart for as long as they have the file open: an activity that may write (ADD, SEARCH)
///   and an update take it for writing, a reader that holds the file while the user answers
///   (PRINT Database at its prompts) takes it for reading.
///
/// So a program that only reads the file through (`reelbox-data export`, `check`) works
/// beside a window that waits in ADD or SEARCH, and a slot write there waits a moment for it
/// to finish. Two writers never meet: the second one's session lock is refused. An update
/// holds the session lock too, so no window writes a slot in the middle of it. The file lock
/// changes from shared to exclusive by letting go first; that is safe because only the holder
/// of the session lock for writing ever asks for it exclusively.
///
/// A lock that another program holds is the error "File in use by another program"; an
/// open never waits for one.
enum class FileLock {
  kNone,
  kShared,        // reads the file through and closes it: the file lock, shared
  kReadSession,   // only reads, but waits on the user between reads
  kWriteSession,  // may write slots, one at a time, while the user types and browses
  kExclusive,     // writes many slots at once: both locks, exclusive, from open to close
};

/// Takes `lock` on the open file `fd` without waiting and gives the lock held: `lock`, or
/// `kExclusive` for a write session where the file system has no session locks (writers are
/// then kept apart by the file lock, held exclusively for the whole session); none when
/// another program holds a lock that keeps it out. A file opened for reading only takes the
/// session lock for reading (it cannot write). Where the file system has no file locks, the
/// file is used without them, as it always was.
std::optional<FileLock> LockFile(int fd, FileLock lock);
/// `LockFile`, telling only whether the lock was taken.
inline bool TakeLock(int fd, FileLock lock) { return LockFile(fd, lock).has_value(); }

/// The file lock of a write session made exclusive for one slot write, and shared again
/// when this goes. Readers that hold the file now are waited for, up to `wait`; after that
/// the write is refused with "File in use by another program".
class SlotWriteLock {
 public:
  SlotWriteLock(int fd, std::chrono::milliseconds wait);
  ~SlotWriteLock();
  SlotWriteLock(const SlotWriteLock&) = delete;
  SlotWriteLock& operator=(const SlotWriteLock&) = delete;

 private:
  int fd_;  // -1 when the file system has no file locks
};

}  // namespace reelbox
