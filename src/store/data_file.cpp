#include "store/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "console/number_form.hpp"
#include "console/platform_error.hpp"

namespace reelbox {
namespace {

// Slots read at once: a scan through the file costs one system call per this many slots.
constexpr int kReadAhead = 64;

off_t SlotOffset(int k) { return static_cast<off_t>(k - 1) * static_cast<off_t>(kSlotSize); }

/// Checks a file just opened: a directory is no data file.
void RefuseDirectory(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw PlatformError(error::kPathFileAccess, path);
  }
}

}  // namespace

bool IsFreeSlot(const ItemRecord& record) { return record.bytes[0] == EmptyMarker; }

bool TitleLooksRemoved(std::string_view title) {
  const std::size_t first = title.find_first_not_of(' ');
  return first != std::string_view::npos && static_cast<std::uint8_t>(title[first]) == EmptyMarker;
}

int SlotsInLength(std::uint64_t bytes) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(bytes) / static_cast<double>(kSlotSize)));
}

DataFile::~DataFile() { Release(); }

void DataFile::Open(const std::string& path) {
  Close();
  if (faults_.open != 0) throw PlatformError(faults_.open, path);
  int fd = -1;
  bool read_only = false;
  if (!faults_.read_only) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && (faults_.read_only || errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only = fd >= 0;
  }
  if (fd < 0) ThrowErrno(errno, path);
  RefuseDirectory(fd, path);
  Adopt(fd);
  read_only_ = read_only;
}

void DataFile::OpenForReading(const std::string& path) {
  Close();
  if (faults_.open != 0) throw PlatformError(faults_.open, path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  RefuseDirectory(fd, path);
  Adopt(fd);
  read_only_ = true;
}

void DataFile::Adopt(int fd) {
  fd_ = fd;
  read_only_ = false;
  written_ = false;
  past_end_ = false;
  cache_.clear();
}

std::uint64_t DataFile::Length() const {
  if (fd_ < 0) throw PlatformError(error::kBadFileNameOrNumber, "data file not open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno, "data file");
  return static_cast<std::uint64_t>(st.st_size);
}

int DataFile::CountSlots() const {
  if (fd_ < 0) throw PlatformError(error::kBadFileNameOrNumber, "data file not open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno, "data file");
  return SlotsInLength(static_cast<std::uint64_t>(st.st_size));
}

void DataFile::ReadSlot(int k, ItemRecord& record) {
  if (fd_ < 0) throw PlatformError(error::kBadFileNameOrNumber, "data file not open");
  if (k < 1) throw PlatformError(error::kBadRecordNumber);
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

void DataFile::WriteSlot(int k, const ItemRecord& record) {
  if (fd_ < 0) throw PlatformError(error::kBadFileNameOrNumber, "data file not open");
  if (k < 1) throw PlatformError(error::kBadRecordNumber);
  if (read_only_) throw PlatformError(error::kPermissionDenied, "the data file can only be read");
  if (faults_.write != 0 && writes_ >= faults_.writes_before) {
    throw PlatformError(faults_.write, "writing the data file");
  }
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

void DataFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  const bool written = written_;
  fd_ = -1;
  written_ = false;
  cache_.clear();
  const int synced = written ? ::fsync(fd) : 0;
  const int sync_errno = errno;
  const int closed = ::close(fd);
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
  std::string pattern = path + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowErrno(errno, path);
  temporary_ = pattern;
  try {
    const int original = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (original >= 0) {
      struct stat st {};
      if (::fstat(original, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
      try {
        CopyBytes(original, fd, path);
      } catch (...) {
        ::close(original);
        throw;
      }
      ::close(original);
    } else if (errno != ENOENT) {
      ThrowErrno(errno, path);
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
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) ThrowErrno(errno, path_);
  committed_ = true;
  const int dir = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace reelbox
