#include "store/data_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "console/text.hpp"

namespace reelbox {
namespace {

// Slots read at once: a scan through the file costs one system call per this many slots
// (90 KiB, about the size a plain reader reads in one call, and well within the caches).
constexpr int kReadAhead = 256;
constexpr off_t kSlotBytes = static_cast<off_t>(kSlotSize);

off_t SlotOffset(std::int64_t k) {
  return static_cast<off_t>(k - 1) * kSlotBytes;
}

[[noreturn]] void ThrowNotRegular(const std::string& path) {
  throw PlatformError(error::kBadFileName, path + " (not a regular file)");
}

/// Opens `path` with `flags` when it is a regular file (or a missing one that `flags`
/// create); none, with `errno` set, when the open fails. A directory, a device, a FIFO or a
/// socket is refused: a device is never opened (that alone may do something), and the open
/// itself never waits (as it would for a FIFO without a writer).
UniqueFd OpenRegularFile(const std::string& path, int flags) {
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) ThrowNotRegular(path);
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return fd;
  // The path may have been given to another file between the two looks.
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) ThrowNotRegular(path);
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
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
    UniqueFd fd;
    bool read_only = access == Access::kRead;
    if (access == Access::kRead) {
      fd = OpenRegularFile(path, O_RDONLY);
    } else if (!faults_.read_only) {
      fd = OpenRegularFile(path, O_RDWR | O_CREAT);
    } else {
      errno = EACCES;
    }
    if (!fd && access == Access::kReadWriteOrRead &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
      fd = OpenRegularFile(path, O_RDONLY);
      read_only = true;
    }
    if (!fd) ThrowErrno(errno, path);
    if (!TakeLock(fd.get(), lock)) throw PlatformError(error::kFileInUse, path);
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.get(), &opened) != 0) ThrowErrno(errno, path);
    if (lock == FileLock::kNone || (::stat(path.c_str(), &named) == 0 && SameFile(opened, named))) {
      Adopt(std::move(fd));
      read_only_ = read_only;
      path_ = path;
      return;
    }
    if (attempt == 3) throw PlatformError(error::kFileChanged, path);
  }
}

void DataFile::Adopt(UniqueFd fd) {
  fd_ = std::move(fd);
  read_only_ = false;
  written_ = false;
  past_end_ = false;
  cache_.clear();
  path_.clear();
  struct stat st {};
  if (::fstat(fd_.get(), &st) == 0) {
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
  }
}

std::uint64_t DataFile::Length() const {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) ThrowErrno(errno, "data file");
  return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t DataFile::CountSlots() const {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) ThrowErrno(errno, "data file");
  return SlotsInLength(static_cast<std::uint64_t>(st.st_size));
}

void DataFile::ReadAheadFrom(std::int64_t k) {
  cache_.resize(kSlotSize * kReadAhead);
  const IoResult read = ReadAllAt(fd_.get(), cache_, SlotOffset(k));
  if (read.error != 0) {
    cache_.clear();
    ThrowErrno(read.error, "reading the data file");
  }
  cache_.resize(read.bytes);
  cached_first_ = k;
}

std::span<const std::uint8_t> DataFile::ReadSlotsInPlace(std::int64_t k, std::int64_t most) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  auto whole_from = [&] {
    if (cache_.empty() || k < cached_first_) return std::int64_t{0};
    const auto start = static_cast<std::size_t>(k - cached_first_) * kSlotSize;
    return start < cache_.size() ? static_cast<std::int64_t>((cache_.size() - start) / kSlotSize)
                                 : std::int64_t{0};
  };
  // Slot k in the read-ahead but not whole is the end of the file as it was read: it is
  // read afresh, as `ReadSlot` does after a short slot.
  std::int64_t whole = whole_from();
  if (whole == 0) {
    ReadAheadFrom(k);
    whole = whole_from();
  }
  const std::int64_t count = std::min(whole, most);
  if (count <= 0) return {};
  past_end_ = false;
  const auto start = static_cast<std::size_t>(k - cached_first_) * kSlotSize;
  return std::span<const std::uint8_t>(cache_).subspan(
      start, static_cast<std::size_t>(count) * kSlotSize);
}

void DataFile::ReadSlot(std::int64_t k, ItemRecord& record) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  const bool cached = !cache_.empty() && k >= cached_first_ &&
                      static_cast<std::size_t>(k - cached_first_) * kSlotSize < cache_.size();
  if (!cached) ReadAheadFrom(k);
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
  if (::fstat(fd_.get(), &opened) != 0) ThrowErrno(errno, path_);
  // A slot beyond the end would regrow a file cut short with slots of zero bytes.
  if (SlotOffset(k) > opened.st_size)
    throw PlatformError(error::kFileChanged, path_ + " was cut short");
}

void DataFile::WriteSlot(std::int64_t k, const ItemRecord& record) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  if (read_only_) throw PlatformError(error::kPermissionDenied, "the data file can only be read");
  if (faults_.write != 0 && writes_ >= faults_.writes_before) {
    throw PlatformError(faults_.write, "writing the data file");
  }
  CheckStillTheFile(k);
  cache_.clear();
  struct stat st {};
  const off_t old_size = ::fstat(fd_.get(), &st) == 0 ? st.st_size : -1;
  const IoResult written = WriteAllAt(fd_.get(), record.bytes, SlotOffset(k));
  if (written.error != 0) {
    // No part of a slot stays behind: a file that grew is cut back to its old length.
    if (old_size >= 0 && SlotOffset(k) + static_cast<off_t>(kSlotSize) > old_size) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd_.get(), old_size);
    }
    ThrowErrno(written.error, "writing the data file");
  }
  written_ = true;
  ++writes_;
}

DataFile::StoredSlots DataFile::StoredSlotsFrom(std::int64_t k) const {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  constexpr std::int64_t kNoSlot = std::numeric_limits<std::int64_t>::max();
  const off_t data = ::lseek(fd_.get(), SlotOffset(k), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return {kNoSlot, kNoSlot};  // nothing stored from there to the end
    return {k, kNoSlot};
  }
  const std::int64_t first = std::max<std::int64_t>(k, data / kSlotBytes + 1);
  const off_t hole = ::lseek(fd_.get(), data, SEEK_HOLE);
  if (hole < 0) return {first, kNoSlot};
  // The first slot that starts in the hole; if the hole ends within it, a later look finds that.
  return {first, std::max<std::int64_t>(first + 1, (hole + kSlotBytes - 1) / kSlotBytes + 1)};
}

void DataFile::Close() {
  if (!fd_) return;
  UniqueFd fd = std::move(fd_);
  const bool written = written_;
  written_ = false;
  cache_.clear();
  path_.clear();
  const int synced = written ? ::fsync(fd.get()) : 0;
  const int sync_errno = errno;
  const int closed = fd.close();
  if (written && faults_.flush != 0) throw PlatformError(faults_.flush, "saving the data file");
  if (synced != 0 && sync_errno != EINVAL && sync_errno != EROFS) ThrowErrno(sync_errno, "saving the data file");
  if (closed != 0 && errno != EINTR) ThrowErrno(errno, "closing the data file");
}

void DataFile::Release() {
  if (fd_ && written_) ::fsync(fd_.get());
  fd_.reset();
}

}  // namespace reelbox

namespace reelbox {

namespace {

void CopyBytes(int from, int to, const std::string& path) {
  const IoResult read = ReadAll(from, [&](std::string_view piece) {
    const IoResult written = WriteAll(to, piece);
    if (written.error != 0) ThrowErrno(written.error, path);
  });
  if (read.error != 0) ThrowErrno(read.error, path);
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
  UniqueFd fd(::mkstemp(pattern.data()));
  if (!fd) ThrowErrno(errno, path);
  temporary_ = pattern;
  try {
    if (original_.IsOpen()) {
      struct stat st {};
      if (::fstat(original_.fd_.get(), &st) == 0) ::fchmod(fd.get(), st.st_mode & 07777);
      CopyBytes(original_.fd_.get(), fd.get(), path);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd.get(), 0666 & ~mask);
    }
  } catch (...) {
    ::unlink(temporary_.c_str());
    throw;
  }
  ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  copy_.Adopt(std::move(fd));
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
  const UniqueFd dir(::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

}  // namespace reelbox
