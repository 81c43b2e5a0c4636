#include "store/data_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "store/data_file_internal.hpp"

namespace reelbox {
namespace {

using data_file_internal::FlushFailure;
using data_file_internal::IsFile;
using data_file_internal::IsRefusal;
using data_file_internal::kSlotBytes;
using data_file_internal::OpenRegularFile;
using data_file_internal::SlotOffset;

// Slots read at once: a scan through the file costs one system call per this many slots
// (90 KiB, about the size a plain reader reads in one call, and well within the caches).
constexpr int kReadAhead = 256;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// An unnamed temporary file (made in $TMPDIR, or /tmp, and removed at once) holding all
/// that `from` gives up to its end, read from its start.
UniqueFd CopyToUnnamedFile(int from, const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern =
      std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
      "/reelbox-data-XXXXXX";
  UniqueFd copy(::mkstemp(pattern.data()));
  if (!copy) ThrowErrno(errno, "a temporary file for " + name);
  ::unlink(pattern.c_str());
  ::fcntl(copy.get(), F_SETFD, FD_CLOEXEC);
  int write_error = 0;
  for (;;) {
    const IoResult read = ReadAll(from, [&](std::string_view piece) {
      if (write_error == 0) write_error = WriteAll(copy.get(), piece).error;
    });
    if (write_error != 0) ThrowErrno(write_error, "copying " + name + " to a temporary file");
    if (read.error != 0) ThrowErrno(read.error, "reading " + name);
    if (read.ended) break;
    // A descriptor that does not block has nothing more for now: wait for more, or its end.
    pollfd watch{from, POLLIN, 0};
    while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
  }
  return copy;
}

}  // namespace

bool IsFreeSlot(const ItemRecord& record) { return record.bytes[0] == EmptyMarker; }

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
  // An update stopped part way is undone before anything reads the file.
  journal_found_ = PutBackJournal(path);
  // Another program may put a new file in the path's place between the open and the lock;
  // the lock would then hold a file that nobody opens any more, so the path is opened again.
  for (int attempt = 1;; ++attempt) {
    UniqueFd fd;
    bool read_only = access == Access::kRead;
    if (access == Access::kRead) {
      fd = OpenRegularFile(path, O_RDONLY);
    } else if (access == Access::kReadWriteExisting && !faults_.read_only) {
      fd = OpenRegularFile(path, O_RDWR);
    } else if (!faults_.read_only) {
      fd = OpenRegularFile(path, O_RDWR | O_CREAT);
    } else {
      errno = EACCES;
    }
    if (!fd && access == Access::kReadWriteOrRead && IsRefusal(errno)) {
      const int refusal = errno;
      fd = OpenRegularFile(path, O_RDONLY);
      read_only = true;
      // A file that can be neither written (or made) nor read: the first reason is the one
      // told, not that of the retry (a missing file that cannot be made is "not found" there).
      if (!fd) errno = refusal;
    }
    if (!fd) ThrowErrno(errno, path);
    const std::optional<FileLock> held = LockFile(fd.get(), lock);
    if (!held) throw PlatformError(error::kFileInUse, path);
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.get(), &opened) != 0) ThrowErrno(errno, path);
    if (lock == FileLock::kNone || (::stat(path.c_str(), &named) == 0 && SameFile(opened, named))) {
      Adopt(std::move(fd));
      read_only_ = read_only;
      path_ = path;
      lock_ = *held;
      return;
    }
    if (attempt == 3) throw PlatformError(error::kFileChanged, path);
  }
}

void DataFile::OpenForReading(UniqueFd fd, const std::string& name, FileLock lock) {
  Close();
  if (faults_.open != 0) throw PlatformError(faults_.open, name);
  struct stat given {};
  if (::fstat(fd.get(), &given) != 0) ThrowErrno(errno, name);
  if (S_ISDIR(given.st_mode)) throw PlatformError(error::kBadFileName, name + " (a directory)");
  if (S_ISREG(given.st_mode)) {
    if (!TakeLock(fd.get(), lock)) throw PlatformError(error::kFileInUse, name);
  } else {
    fd = CopyToUnnamedFile(fd.get(), name);
  }
  Adopt(std::move(fd));
  read_only_ = true;
}

void DataFile::Adopt(UniqueFd fd) {
  fd_ = std::move(fd);
  read_only_ = false;
  written_ = false;
  past_end_ = false;
  cache_.clear();
  path_.clear();
  lock_ = FileLock::kNone;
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

std::int64_t DataFile::CountSlots() const { return SlotsInLength(Length()); }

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
  return std::span<const std::uint8_t>(cache_).subspan(start,
                                                       static_cast<std::size_t>(count) * kSlotSize);
}

void DataFile::ReadSlot(std::int64_t k, ItemRecord& record) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  const bool cached = !cache_.empty() && k >= cached_first_ &&
                      static_cast<std::size_t>(k - cached_first_) * kSlotSize < cache_.size();
  if (!cached) ReadAheadFrom(k);
  const std::size_t start = static_cast<std::size_t>(k - cached_first_) * kSlotSize;
  const std::size_t available =
      start < cache_.size() ? std::min(kSlotSize, cache_.size() - start) : 0;
  std::copy_n(cache_.begin() + static_cast<std::ptrdiff_t>(start), available, record.bytes.begin());
  std::fill(record.bytes.begin() + static_cast<std::ptrdiff_t>(available), record.bytes.end(), 0);
  past_end_ = available < kSlotSize;
  // A short read is the end of the file as it stands; what follows is read afresh.
  if (past_end_) cache_.clear();
}

void DataFile::ReadSlotAlone(std::int64_t k, ItemRecord& record) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  const IoResult read = ReadAllAt(fd_.get(), record.bytes, SlotOffset(k));
  if (read.error != 0) ThrowErrno(read.error, "reading the data file");
  std::fill(record.bytes.begin() + static_cast<std::ptrdiff_t>(read.bytes), record.bytes.end(), 0);
  past_end_ = read.bytes < kSlotSize;
}

void DataFile::CheckStillNamed() const {
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0 || !IsFile(named, device_, inode_))
    throw PlatformError(error::kFileChanged, path_ + " was replaced or removed");
}

void DataFile::CheckStillTheFile(std::int64_t k) const {
  if (path_.empty()) return;  // a file of this program's own, such as the copy of an update
  CheckStillNamed();
  struct stat opened {};
  if (::fstat(fd_.get(), &opened) != 0) ThrowErrno(errno, path_);
  // A slot beyond the end would regrow a file cut short with slots of zero bytes.
  if (SlotOffset(k) > opened.st_size)
    throw PlatformError(error::kFileChanged, path_ + " was cut short");
}

void DataFile::WriteSlot(std::int64_t k, const ItemRecord& record, const SlotSeen& seen) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (k < 1) throw std::logic_error("slots are numbered from 1");
  if (read_only_) throw PlatformError(error::kPermissionDenied, "the data file can only be read");
  if (faults_.write != 0 && writes_ >= faults_.writes_before) {
    throw PlatformError(faults_.write, "writing the data file");
  }
  // Held alone while the slot is looked at again and written: no reader meets it half
  // written, and no program that locks the file changes it between the look and the write.
  std::optional<SlotWriteLock> exclusive;
  if (lock_ == FileLock::kWriteSession) exclusive.emplace(fd_.get(), reader_wait_);
  CheckStillTheFile(k);
  CheckStillAsSeen(k, seen);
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
  lock_ = FileLock::kNone;
  const int flush_failure = written ? FlushFailure(fd.get()) : 0;
  const int closed = fd.close();
  if (written && faults_.flush != 0) throw PlatformError(faults_.flush, "saving the data file");
  if (flush_failure != 0) ThrowErrno(flush_failure, "saving the data file");
  if (closed != 0 && errno != EINTR) ThrowErrno(errno, "closing the data file");
}

void DataFile::Release() {
  if (fd_ && written_) ::fsync(fd_.get());
  fd_.reset();
}

}  // namespace reelbox
