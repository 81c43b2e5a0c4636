#include "store/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "console/platform_error.hpp"

namespace reelbox {
namespace {

// The byte the session lock covers: far past the end of any data file (4 EiB in), so that
// it never covers a slot.
constexpr off_t kSessionByte = off_t{1} << 62;

// How often a slot write looks again whether the readers have finished.
constexpr std::chrono::milliseconds kLookAgain{10};

enum class Taken { kYes, kHeldElsewhere, kNotHere };

/// The session lock, for writing or for reading, without waiting.
Taken TakeSessionLock(int fd, bool for_writing) {
  struct flock range {};
  range.l_type = static_cast<short>(for_writing ? F_WRLCK : F_RDLCK);
  range.l_whence = SEEK_SET;
  range.l_start = kSessionByte;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return Taken::kYes;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? Taken::kHeldElsewhere : Taken::kNotHere;
  }
}

/// The file lock, shared or exclusive, without waiting.
Taken TakeFileLock(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return Taken::kYes;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Taken::kHeldElsewhere : Taken::kNotHere;
  }
}

void LetGoOfSessionLock(int fd) {
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kSessionByte;
  range.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &range);
}

bool OpenForWriting(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  return status >= 0 && (status & O_ACCMODE) != O_RDONLY;
}

}  // namespace

std::optional<FileLock> LockFile(int fd, FileLock lock) {
  if (lock == FileLock::kNone) return lock;
  const bool session = lock != FileLock::kShared;
  Taken session_taken = Taken::kNotHere;
  if (session) {
    const bool for_writing = lock != FileLock::kReadSession && OpenForWriting(fd);
    session_taken = TakeSessionLock(fd, for_writing);
    if (session_taken == Taken::kHeldElsewhere) return std::nullopt;
    if (session_taken == Taken::kNotHere && lock == FileLock::kWriteSession && for_writing)
      lock = FileLock::kExclusive;
  }
  const int operation = lock == FileLock::kExclusive ? LOCK_EX : LOCK_SH;
  if (TakeFileLock(fd, operation) != Taken::kHeldElsewhere) return lock;
  if (session_taken == Taken::kYes) LetGoOfSessionLock(fd);
  return std::nullopt;
}

SlotWriteLock::SlotWriteLock(int fd, std::chrono::milliseconds wait) : fd_(fd) {
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const Taken taken = TakeFileLock(fd_, LOCK_EX);
    if (taken == Taken::kYes) return;
    if (taken == Taken::kNotHere) {
      fd_ = -1;  // written without the lock, as on any file system without locks
      return;
    }
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(kLookAgain);
  }
  // The change that failed let go of the shared lock: it is taken again for the session.
  TakeFileLock(fd_, LOCK_SH);
  throw PlatformError(error::kFileInUse, "another program is reading the data file");
}

SlotWriteLock::~SlotWriteLock() {
  if (fd_ >= 0) TakeFileLock(fd_, LOCK_SH);
}

}  // namespace reelbox
