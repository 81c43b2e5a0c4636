#include "store/data_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include "console/platform_error.hpp"
#include "console/text.hpp"

namespace reelbox {
namespace {

// Slots read at once: a scan through the file costs one system call per this many slots.
constexpr int kReadAhead = 64;
constexpr off_t kSlotBytes = static_cast<off_t>(kSlotSize);

off_t SlotOffset(std::int64_t k) {
  return static_cast<off_t>(k - 1) * kSlotBytes;
}

[[noreturn]] void ThrowNotRegular(const std::string& path) {
  throw PlatformError(error::kBadFileName, path + " (not a regular file)");
}

/// Opens `path` with `flags` when it is a regular file (or a missing one that `flags`
/// create); -1 with `errno` set when the open fails. A directory, a device, a FIFO or a
/// socket is refused: a device is never opened (that alone may do something), and the open
/// itself never waits (as it would for a FIFO without a writer).
int OpenRegularFile(const std::string& path, int flags) {
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) ThrowNotRegular(path);
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // The path may have been given to another file between the two looks.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    ThrowNotRegular(path);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

/// Takes the advisory lock without waiting; false when another program holds the file.
bool TakeLock(int fd, FileLock lock) {
  if (lock == FileLock::kNone) return true;
  const int operation = (lock == FileLock::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks: the file is used unlocked, as it always was.
    return errno != EWOULDBLOCK;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsFreeSlot(const ItemRecord& record) { return record.bytes[0] == EmptyMarker; }

bool TitleLooksRemoved(std::string_view title) {
  const std::string_view text = TrimLeading(title);
  return !text.empty() && static_cast<std::uint8_t>(text[0]) == EmptyMarker;
}

std::int64_t SlotsInLength(std::uint64_t bytes) {
  // In whole numbers, exact for any length: the remainder decides the rounding.
  const std::uint64_t whole = bytes / kSlotSize;
  const std::uint64_t rest = bytes % kSlotSize;
  const bool up = rest > kSlotSize / 2 || (rest == kSlotSize / 2 && whole % 2 == 1);
  return static_cast<std::int64_t>(whole + (up ? 1 : 0));
}

DataFile::~DataFile() { Release(); }

void DataFile::Open(const std::string& path, FileLock lock) {
  OpenPath(path, Access::kReadWriteOrRead, lock);
}

void DataFile::OpenForWriting(const std::string& path, FileLock lock) {
  OpenPath(path, Access::kReadWrite, lock);
}

void DataFile::OpenForReading(const std::string& path, FileLock lock) {
  OpenPath(path, Access::kRead, lock);
}

void DataFile::OpenPath(const std::string& path, Access access, FileLock lock) {
  Close();
  if (faults_.open != 0) throw PlatformError(faults_.open, path);
  // Another program may put a new file in the path's place between the open and the lock;
  // the lock would then hold a file that nobody opens any more, so the path is opened again.
  for (int attempt = 1;; ++attempt) {
    int fd = -1;
    bool read_only = access == Access::kRead;
    if (access == Access::kRead) {
      fd = OpenRegularFile(path, O_RDONLY);
    } else if (!faults_.read_only) {
      fd = OpenRegularFile(path, O_RDWR | O_CREAT);
    } else {
      errno = EACCES;
    }
    if (fd < 0 && access == Access::kReadWriteOrRead &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
      fd = OpenRegularFile(path, O_RDONLY);
      read_only = true;
    }
    if (fd < 0) ThrowErrno(errno, path);
    if (!TakeLock(fd, lock)) {
      ::close(fd);
      throw PlatformError(error::kFileInUse, path);
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0) {
      const int saved = errno;
      ::close(fd);
      ThrowErrno(saved, path);
    }
    if (lock == FileLock::kNone || (::stat(path.c_str(), &named) == 0 && SameFile(opened, named))) {
      Adopt(fd);
      read_only_ = read_only;
      path_ = path;
      return;
    }
    ::close(fd);
    if (attempt == 3) throw PlatformError(error::kFileChanged, path);
  }
}

void DataFile::Adopt(int fd) {
  fd_ = fd;
  read_only_ = false;
  written_ = false;
  past_end_ = false;
  cache_.clear();
  path_.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
  }
}

std::uint64_t DataFile::Length() const {
  if (fd_ < 0) throw std::logic_error("data file used before it was opened");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno, "data file");
  return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t DataFile::CountSlots() const {
  if (fd_ < 0) throw std::logic_error("data file used before it was opened");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno, "data file");
  return SlotsInLength(static_cast<std::uint64_t>(st.st_size));
}

void DataFile::ReadSlot(std::int64_t k, ItemRecord& record) {
  if (fd_ < 0) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  const bool cached = !cache_.empty() && k >= cached_first_ &&
                      static_cast<std::size_t>(k - cached_first_) * kSlotSize < cache_.size();
  if (!cached) {
    cache_.resize(kSlotSize * kReadAhead);
    std::size_t got = 0;
    while (got < cache_.size()) {
      const ssize_t n = ::pread(fd_, cache_.data() + got, cache_.size() - got,
                                SlotOffset(k) + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        cache_.clear();
        ThrowErrno(saved, "reading the data file");
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    cache_.resize(got);
    cached_first_ = k;
  }
  const std::size_t start = static_cast<std::size_t>(k - cached_first_) * kSlotSize;
  const std::size_t available = start < cache_.size() ? std::min(kSlotSize, cache_.size() - start) : 0;
  std::copy_n(cache_.begin() + static_cast<std::ptrdiff_t>(start), available, record.bytes.begin());
  std::fill(record.bytes.begin() + static_cast<std::ptrdiff_t>(available), record.bytes.end(), 0);
  past_end_ = available < kSlotSize;
  // A short read is the end of the file as it stands; what follows is read afresh.
  if (past_end_) cache_.clear();
}

void DataFile::CheckStillTheFile(std::int64_t k) const {
  if (path_.empty()) return;  // a file of this program's own, such as the copy of an update
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0 || static_cast<std::uint64_t>(named.st_dev) != device_ ||
      static_cast<std::uint64_t>(named.st_ino) != inode_) {
    throw PlatformError(error::kFileChanged, path_ + " was replaced or removed");
  }
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) ThrowErrno(errno, path_);
  // A slot beyond the end would regrow a file cut short with slots of zero bytes.
  if (SlotOffset(k) > opened.st_size)
    throw PlatformError(error::kFileChanged, path_ + " was cut short");
}

void DataFile::WriteSlot(std::int64_t k, const ItemRecord& record) {
  if (fd_ < 0) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  if (read_only_) throw PlatformError(error::kPermissionDenied, "the data file can only be read");
  if (faults_.write != 0 && writes_ >= faults_.writes_before) {
    throw PlatformError(faults_.write, "writing the data file");
  }
  CheckStillTheFile(k);
  cache_.clear();
  struct stat st {};
  const off_t old_size = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  std::size_t done = 0;
  while (done < kSlotSize) {
    const ssize_t n = ::pwrite(fd_, record.bytes.data() + done, kSlotSize - done,
                               SlotOffset(k) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      // No part of a slot stays behind: a file that grew is cut back to its old length.
      if (old_size >= 0 && SlotOffset(k) + static_cast<off_t>(kSlotSize) > old_size) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd_, old_size);
      }
      ThrowErrno(saved, "writing the data file");
    }
    done += static_cast<std::size_t>(n);
  }
  written_ = true;
  ++writes_;
}

DataFile::StoredSlots DataFile::StoredSlotsFrom(std::int64_t k) const {
  if (fd_ < 0) throw std::logic_error("data file used before it was opened");
  constexpr std::int64_t kNoSlot = std::numeric_limits<std::int64_t>::max();
  const off_t data = ::lseek(fd_, SlotOffset(k), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return {kNoSlot, kNoSlot};  // nothing stored from there to the end
    return {k, kNoSlot};
  }
  const std::int64_t first = std::max<std::int64_t>(k, data / kSlotBytes + 1);
  const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
  if (hole < 0) return {first, kNoSlot};
  // The first slot that starts in the hole; if the hole ends within it, a later look finds that.
  return {first, std::max<std::int64_t>(first + 1, (hole + kSlotBytes - 1) / kSlotBytes + 1)};
}

void DataFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  const bool written = written_;
  fd_ = -1;
  written_ = false;
  cache_.clear();
  path_.clear();
  const int synced = written ? ::fsync(fd) : 0;
  const int sync_errno = errno;
  const int closed = ::close(fd);
  if (written && faults_.flush != 0) throw PlatformError(faults_.flush, "saving the data file");
  if (synced != 0 && sync_errno != EINVAL && sync_errno != EROFS) ThrowErrno(sync_errno, "saving the data file");
  if (closed != 0 && errno != EINTR) ThrowErrno(errno, "closing the data file");
}

void DataFile::Release() {
  if (fd_ >= 0) {
    if (written_) ::fsync(fd_);
    ::close(fd_);
  }
  fd_ = -1;
}

}  // namespace reelbox

namespace reelbox {

namespace {

void CopyBytes(int from, int to, const std::string& path) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    if (n == 0) return;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(to, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, path);
      }
      done += w;
    }
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DataFileUpdate::DataFileUpdate(const std::string& path) : path_(path) {
  struct stat named {};
  const bool missing = ::stat(path.c_str(), &named) != 0 && errno == ENOENT;
  if (!missing) original_.OpenForReading(path, FileLock::kExclusive);
  std::string pattern = path + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowErrno(errno, path);
  temporary_ = pattern;
  try {
    if (original_.IsOpen()) {
      struct stat st {};
      if (::fstat(original_.fd_, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
      CopyBytes(original_.fd_, fd, path);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
    }
  } catch (...) {
    ::close(fd);
    ::unlink(temporary_.c_str());
    throw;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  copy_.Adopt(fd);
}

DataFileUpdate::~DataFileUpdate() {
  if (committed_) return;
  copy_.Release();
  ::unlink(temporary_.c_str());
}

void DataFileUpdate::Commit() {
  copy_.written_ = true;  // the copy is flushed to the disk whether or not it changed
  copy_.Close();
  // The lock keeps programs of this kind away, not others: one may have put a file of its
  // own in the path's place, which the rename would throw away.
  struct stat named {};
  const bool exists = ::stat(path_.c_str(), &named) == 0;
  const bool same = original_.IsOpen()
                        ? exists && static_cast<std::uint64_t>(named.st_dev) == original_.device_ &&
                              static_cast<std::uint64_t>(named.st_ino) == original_.inode_
                        : !exists;
  if (!same) throw PlatformError(error::kFileChanged, path_);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) ThrowErrno(errno, path_);
  committed_ = true;
  original_.Close();
  const int dir = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace reelbox
