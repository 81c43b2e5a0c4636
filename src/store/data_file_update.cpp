#include "store/data_file_update.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "store/data_file_internal.hpp"
#include "store/file_lock.hpp"

namespace reelbox {
namespace {

using data_file_internal::FlushFailure;
using data_file_internal::IsFile;
using data_file_internal::IsRefusal;
using data_file_internal::kSlotBytes;
using data_file_internal::OpenRegularFile;
using data_file_internal::SlotOffset;
using data_file_internal::ThrowNotRegular;

/// The error of a file that the user may not write, or may not make, saying why.
[[noreturn]] void ThrowNotWritable(int errno_value, const std::string& path, bool making) {
  const char* why = errno_value == EROFS ? "on a read-only file system"
                    : making             ? "cannot be made in its directory"
                                         : "may not be written";
  throw PlatformError(ErrorNumberFromErrno(errno_value), path + " (" + why + ")");
}

void SyncDirectoryOf(const std::string& path) {
  const std::string directory = std::filesystem::path(path).parent_path().string();
  const UniqueFd dir(
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

}  // namespace

DataFileUpdate::DataFileUpdate(const std::string& path) : path_(path) {
  for (int attempt = 1;; ++attempt) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0) {
      if (!S_ISREG(named.st_mode)) ThrowNotRegular(path);
      // The real user's rights decide, as they do for the shell: root may write a file that
      // has no write permission, nobody a file on a read-only file system.
      if (::access(path.c_str(), W_OK) != 0) ThrowNotWritable(errno, path, false);
      file_.OpenPath(path, DataFile::Access::kReadWriteExisting, FileLock::kExclusive);
      break;
    }
    if (errno != ENOENT) ThrowErrno(errno, path);
    // Made where the path leads: through a link that points nowhere yet, its target.
    const std::string target = LinkTarget(path);
    UniqueFd fd = OpenRegularFile(target, O_RDWR | O_CREAT | O_EXCL);
    if (!fd && errno == EEXIST && attempt < 3) continue;  // made meanwhile: taken as it is
    if (!fd && IsRefusal(errno)) ThrowNotWritable(errno, path, true);
    if (!fd) ThrowErrno(errno, path);
    if (!TakeLock(fd.get(), FileLock::kExclusive)) {
      ::unlink(target.c_str());
      throw PlatformError(error::kFileInUse, path);
    }
    made_ = target;
    file_.Adopt(std::move(fd));
    file_.path_ = path;
    break;
  }
  length_before_ = length_ = file_.Length();
  struct stat opened {};
  if (::fstat(file_.fd_.get(), &opened) == 0) {
    file_times_[0] = opened.st_atim;
    file_times_[1] = opened.st_mtim;
  }
}

DataFileUpdate::~DataFileUpdate() {
  try {
    Rollback();
  } catch (...) {
    // Told by a caller that rolls back itself; a destructor has nobody to tell.
  }
}

void DataFileUpdate::CheckStillTheFile() const {
  file_.CheckStillNamed();
  struct stat opened {};
  if (::fstat(file_.fd_.get(), &opened) != 0) ThrowErrno(errno, path_);
  if (static_cast<std::uint64_t>(opened.st_size) != length_) {
    throw PlatformError(error::kFileChanged, path_ + " changed its length");
  }
}

void DataFileUpdate::WillWrite(const std::vector<std::int64_t>& slots) {
  if (finished_) throw std::logic_error("the update of the data file has ended");
  if (!journal_) journal_.emplace(path_, file_.fd_.get(), length_before_);
  std::vector<std::int64_t> fresh;
  for (const std::int64_t k : slots) {
    if (!std::binary_search(kept_slots_.begin(), kept_slots_.end(), k)) fresh.push_back(k);
  }
  std::sort(fresh.begin(), fresh.end());
  fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  if (fresh.empty()) return;
  std::vector<Journal::Piece> pieces;
  ItemRecord record;
  const auto before = static_cast<off_t>(length_before_);
  for (const std::int64_t k : fresh) {
    const off_t offset = SlotOffset(k);
    if (offset >= before) continue;  // past the old end: the length before puts it back
    file_.ReadSlot(k, record);
    const auto size = static_cast<std::size_t>(std::min<off_t>(kSlotBytes, before - offset));
    pieces.push_back(
        {offset, std::string(reinterpret_cast<const char*>(record.bytes.data()), size)});
  }
  journal_->Add(pieces);
  std::vector<std::int64_t> merged;
  merged.reserve(kept_slots_.size() + fresh.size());
  std::merge(kept_slots_.begin(), kept_slots_.end(), fresh.begin(), fresh.end(),
             std::back_inserter(merged));
  kept_slots_ = std::move(merged);
}

void DataFileUpdate::WriteSlots(std::int64_t first, std::span<const ItemRecord> records) {
  if (finished_) throw std::logic_error("the update of the data file has ended");
  const auto count = static_cast<std::int64_t>(records.size());
  if (first < 1 || first > SlotsInLength(length_) + 1) {
    throw std::logic_error("a slot beyond the one after the end of the data file");
  }
  if (count == 0) return;
  // Only what lies within the length before has bytes to keep; past it the length does.
  std::vector<std::int64_t> slots;
  for (std::int64_t k = first;
       k < first + count && SlotOffset(k) < static_cast<off_t>(length_before_); ++k) {
    if (!std::binary_search(kept_slots_.begin(), kept_slots_.end(), k)) slots.push_back(k);
  }
  if (!journal_ || !slots.empty()) WillWrite(slots);
  CheckStillTheFile();
  const off_t offset = SlotOffset(first);
  file_.cache_.clear();
  written_ = true;
  static_assert(sizeof(ItemRecord) == kSlotSize, "records lie one after another as slots");
  const std::span<const std::uint8_t> bytes(records.front().bytes.data(),
                                            records.size() * kSlotSize);
  // A write that fails part way may have grown the file as far as it was to go: the length
  // up to there is this update's own, to be put back.
  const std::uint64_t reach = static_cast<std::uint64_t>(offset) + bytes.size();
  if (faults_.write != 0 && writes_ + count > faults_.writes_before) {
    // The slots before the failing one go in, then half of it, as when a disk fills up.
    const auto whole = static_cast<std::size_t>(std::max(0, faults_.writes_before - writes_));
    WriteAllAt(file_.fd_.get(), bytes.first(whole * kSlotSize + kSlotSize / 2), offset);
    length_ = std::max(length_, reach);
    throw PlatformError(faults_.write, "writing " + path_);
  }
  const IoResult written = WriteAllAt(file_.fd_.get(), bytes, offset);
  length_ = std::max(length_, reach);
  if (written.error != 0) ThrowErrno(written.error, "writing " + path_);
  writes_ += static_cast<int>(count);
}

void DataFileUpdate::Commit() {
  if (finished_) throw std::logic_error("the update of the data file has ended");
  CheckStillTheFile();
  if (written_ && faults_.flush != 0) throw PlatformError(faults_.flush, "saving " + path_);
  if (const int flush_failure = written_ ? FlushFailure(file_.fd_.get()) : 0; flush_failure != 0)
    ThrowErrno(flush_failure, "saving " + path_);
  if (!made_.empty()) SyncDirectoryOf(made_);
  // The change is whole on the disk: without its journal it stays.
  if (journal_) journal_->Remove();
  Finish();
}

void DataFileUpdate::Rollback() {
  if (finished_) return;
  const int fd = file_.fd_.get();
  // The length is put back only while it is the one this update gave the file (a write
  // that failed part way may have grown it further): a length that another program gave it
  // is that program's.
  struct stat opened {};
  const bool own_length = ::fstat(fd, &opened) == 0 &&
                          static_cast<std::uint64_t>(opened.st_size) >= length_before_ &&
                          static_cast<std::uint64_t>(opened.st_size) <= length_ + kSlotSize;
  if (written_ && journal_) {
    try {
      journal_->PutBack(fd, own_length);
    } catch (...) {
      // The journal stays, and the next open of the file puts it back.
      Finish();
      throw;
    }
    const struct timespec times[2] = {file_times_[0], file_times_[1]};
    ::futimens(fd, times);  // as it was before, for programs that look at the times
  }
  if (!made_.empty() && own_length) {
    // Removed only while it is still the file made here.
    struct stat named {};
    if (::lstat(made_.c_str(), &named) == 0 && IsFile(named, file_.device_, file_.inode_)) {
      ::unlink(made_.c_str());
      SyncDirectoryOf(made_);
    }
  }
  try {
    if (journal_) journal_->Remove();
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void DataFileUpdate::Finish() {
  finished_ = true;
  file_.written_ = false;  // flushed above where it was written
  file_.Close();
}

}  // namespace reelbox
