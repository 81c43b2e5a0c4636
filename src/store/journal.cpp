#include "store/journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "store/file_lock.hpp"
#include "store/item_record.hpp"

namespace reelbox {
namespace {

constexpr char kMagic[] = "REELBOX-JOURNAL1";  // 16 bytes, without the terminator
constexpr std::size_t kMagicSize = 16;
constexpr std::size_t kHeaderSize = kMagicSize + 16;  // magic, length before, checksum
constexpr char kBlockTag[] = "RJBLOCK\n";             // 8 bytes
// A block keeps the bytes of at most this many slots, so that reading one back takes
// little memory whatever the size of the update.
constexpr std::size_t kPiecesPerBlock = 256;
constexpr std::uint64_t kLargestPayload = std::uint64_t{1} << 20;

void PutNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t NumberAt(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

/// FNV-1a, 64 bits, from `seed`: enough to tell a block torn by a crash from a whole one.
std::uint64_t Checksum(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t hash = seed ^ 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::span<std::uint8_t> Writable(std::string& bytes) {
  return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> Readable(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

/// Reads exactly `size` bytes at `offset`; false when the file ends before them.
bool ReadExactly(int fd, std::string& into, std::size_t size, off_t offset) {
  into.assign(size, '\0');
  const IoResult read = ReadAllAt(fd, Writable(into), offset);
  if (read.error != 0) ThrowErrno(read.error, "reading the journal");
  return read.bytes == size;
}

void SyncDirectoryOf(const std::string& path) {
  const std::string directory = std::filesystem::path(path).parent_path().string();
  const UniqueFd dir(
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

int FlushFailure(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

/// What a journal holds, read from its start: its header whole or not, and each whole
/// block's pieces handed to `take` in order, up to the first block that is not whole.
struct JournalRead {
  bool whole_header = false;
  std::uint64_t length_before = 0;
};

template <typename Take>
JournalRead ReadJournal(int fd, Take take) {
  JournalRead found;
  std::string bytes;
  if (!ReadExactly(fd, bytes, kHeaderSize, 0)) return found;
  if (bytes.compare(0, kMagicSize, kMagic, kMagicSize) != 0) return found;
  std::uint64_t chain = Checksum(std::string_view(bytes).substr(0, kHeaderSize - 8), 0);
  if (NumberAt(bytes, kHeaderSize - 8) != chain) return found;
  found.whole_header = true;
  found.length_before = NumberAt(bytes, kMagicSize);
  off_t at = static_cast<off_t>(kHeaderSize);
  std::string head;
  std::string payload;
  while (ReadExactly(fd, head, 16, at) && head.compare(0, 8, kBlockTag, 8) == 0) {
    const std::uint64_t size = NumberAt(head, 8);
    if (size > kLargestPayload) break;
    if (!ReadExactly(fd, payload, static_cast<std::size_t>(size) + 8, at + 16)) break;
    const std::string_view body(payload.data(), static_cast<std::size_t>(size));
    const std::uint64_t sum = Checksum(body, Checksum(head, chain));
    if (NumberAt(payload, static_cast<std::size_t>(size)) != sum) break;
    for (std::size_t p = 0; p + 16 <= body.size();) {
      const std::uint64_t offset = NumberAt(body, p);
      const std::uint64_t length = NumberAt(body, p + 8);
      if (length > kSlotSize || p + 16 + length > body.size()) break;
      take(static_cast<off_t>(offset), body.substr(p + 16, static_cast<std::size_t>(length)));
      p += 16 + static_cast<std::size_t>(length);
    }
    chain = sum;
    at += static_cast<off_t>(16 + size + 8);
  }
  return found;
}

/// Puts back what the journal on `journal_fd` kept into `data_fd`, and (with `length`) the
/// length before, and flushes the file; whether the journal had a whole header (else
/// nothing was done).
bool PutBackFrom(int journal_fd, int data_fd, const std::string& name, bool length = true) {
  int failure = 0;
  const JournalRead found = ReadJournal(journal_fd, [&](off_t offset, std::string_view bytes) {
    const IoResult put = WriteAllAt(data_fd, Readable(bytes), offset);
    if (put.error != 0 && failure == 0) failure = put.error;
  });
  if (!found.whole_header) return false;
  if (length && ::ftruncate(data_fd, static_cast<off_t>(found.length_before)) != 0 && failure == 0)
    failure = errno;
  if (const int flush = FlushFailure(data_fd); flush != 0 && failure == 0) failure = flush;
  if (failure != 0) {
    throw PlatformError(ErrorNumberFromErrno(failure), name + " could not be put back as it was");
  }
  return true;
}

/// Takes a journal away: removed, or, where its directory may not be written, emptied so
/// that it reads as one torn before anything was written. Throws when neither can be done.
void TakeAway(const std::string& journal, int journal_fd) {
  if (::unlink(journal.c_str()) == 0 || errno == ENOENT) {
    SyncDirectoryOf(journal);
    return;
  }
  const int unlink_error = errno;
  if (journal_fd >= 0 && ::ftruncate(journal_fd, 0) == 0 && ::fsync(journal_fd) == 0) return;
  ThrowErrno(unlink_error, "removing the journal " + journal);
}

[[noreturn]] void ThrowLeftPartWay(const std::string& path, const std::string& journal) {
  throw PlatformError(error::kPermissionDenied,
                      path + " was left part way through an import (" + journal +
                          "); a user who may write it and its directory puts it back by "
                          "opening it");
}

}  // namespace

std::string LinkTarget(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target(path);
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) break;
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

std::string Journal::PathFor(const std::string& path) { return LinkTarget(path) + "-journal"; }

Journal::Journal(const std::string& path, int data_fd, std::uint64_t length_before)
    : path_(PathFor(path)), length_before_(length_before) {
  struct stat data {};
  if (::fstat(data_fd, &data) != 0) ThrowErrno(errno, path);
  for (int attempt = 1;; ++attempt) {
    fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd_) break;
    // Under the file's lock, after opening put back whatever a journal there kept: one left
    // is of no file (the file was missing) and goes.
    if (errno == EEXIST && attempt == 1 && ::unlink(path_.c_str()) == 0) continue;
    const int why = errno;
    const bool refused = why == EACCES || why == EPERM || why == EROFS;
    throw PlatformError(ErrorNumberFromErrno(why),
                        refused ? path +
                                      " (its directory may not be written, and an import "
                                      "keeps its journal there: " +
                                      path_ + ")"
                                : "making the journal " + path_);
  }
  // As private as the file whose bytes it keeps, and the file's owner's to put back.
  [[maybe_unused]] const int owned = ::fchown(fd_.get(), data.st_uid, data.st_gid);
  ::fchmod(fd_.get(), data.st_mode & 0666);
  std::string header(kMagic, kMagicSize);
  PutNumber(header, length_before);
  chain_ = Checksum(header, 0);
  PutNumber(header, chain_);
  const IoResult written = WriteAll(fd_.get(), header);
  int failure = written.error;
  if (failure == 0) failure = FlushFailure(fd_.get());
  if (failure != 0) {
    fd_.reset();
    ::unlink(path_.c_str());
    ThrowErrno(failure, "writing the journal " + path_);
  }
  SyncDirectoryOf(path_);
}

void Journal::Add(const std::vector<Piece>& pieces) {
  if (pieces.empty()) return;
  for (std::size_t first = 0; first < pieces.size(); first += kPiecesPerBlock) {
    std::string body;
    const std::size_t end = std::min(pieces.size(), first + kPiecesPerBlock);
    for (std::size_t p = first; p < end; ++p) {
      PutNumber(body, static_cast<std::uint64_t>(pieces[p].offset));
      PutNumber(body, pieces[p].bytes.size());
      body += pieces[p].bytes;
    }
    std::string block(kBlockTag, 8);
    PutNumber(block, body.size());
    chain_ = Checksum(body, Checksum(block, chain_));
    block += body;
    PutNumber(block, chain_);
    if (const IoResult written = WriteAll(fd_.get(), block); written.error != 0)
      ThrowErrno(written.error, "writing the journal " + path_);
  }
  if (const int failure = FlushFailure(fd_.get()); failure != 0)
    ThrowErrno(failure, "writing the journal " + path_);
}

void Journal::PutBack(int data_fd, bool length) {
  PutBackFrom(fd_.get(), data_fd, "the data file", length);
}

void Journal::Remove() {
  if (!fd_) return;
  TakeAway(path_, fd_.get());
  fd_.reset();
}

JournalFound PutBackJournal(const std::string& path) {
  const std::string journal = Journal::PathFor(path);
  struct stat found {};
  if (::lstat(journal.c_str(), &found) != 0 || !S_ISREG(found.st_mode)) return JournalFound::kNone;
  UniqueFd data(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!data) {
    if (errno != EACCES && errno != EPERM && errno != EROFS) return JournalFound::kNone;
    // Only read here: a whole journal means records half changed, not to be read as they are.
    UniqueFd kept(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!kept || ReadJournal(kept.get(), [](off_t, std::string_view) {}).whole_header)
      ThrowLeftPartWay(path, journal);
    return JournalFound::kNone;
  }
  if (::fstat(data.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return JournalFound::kNone;
  // An update that is still running holds the file, and its journal is its own. Putting the
  // bytes back is a write of many slots: it takes the file as an update does, both locks
  // exclusive, so that no window that may write is in the middle of its session.
  if (!TakeLock(data.get(), FileLock::kExclusive)) return JournalFound::kNone;
  UniqueFd kept(::open(journal.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!kept && errno == EACCES)
    kept.reset(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!kept && errno == ENOENT) return JournalFound::kNone;  // the update ended meanwhile
  if (!kept) ThrowLeftPartWay(path, journal);
  const std::string directory = std::filesystem::path(journal).parent_path().string();
  if (::access(directory.empty() ? "." : directory.c_str(), W_OK) != 0 &&
      ::access(journal.c_str(), W_OK) != 0) {
    ThrowLeftPartWay(path, journal);
  }
  const bool put_back = PutBackFrom(kept.get(), data.get(), path);
  TakeAway(journal, kept.get());
  return put_back ? JournalFound::kPutBack : JournalFound::kDiscarded;
}

}  // namespace reelbox
