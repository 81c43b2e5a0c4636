#include <sys/types.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"

// The data file's second looks: at a slot just before it is written over, and at a slot read
// ahead just before it is shown. Each reads the slot from the file itself, past the
// read-ahead, so that what another program did meanwhile is seen.

namespace reelbox {
namespace {

/// Reads slot `k` of the file `fd` as it stands now, zero bytes for what the file lacks of it;
/// gives the bytes found.
std::size_t ReadNow(int fd, std::int64_t k, ItemRecord& now) {
  const off_t offset = static_cast<off_t>(k - 1) * static_cast<off_t>(kSlotSize);
  const IoResult read = ReadAllAt(fd, now.bytes, offset);
  if (read.error != 0) ThrowErrno(read.error, "reading the data file");
  return read.bytes;
}

}  // namespace

bool SlotSeen::Matches(const ItemRecord& now, std::uint64_t length) const {
  switch (kind_) {
    case Kind::kAnything: return true;
    case Kind::kFree: return IsFreeSlot(now);
    case Kind::kEndOfFile: return length == length_;
    case Kind::kHolding: return now == record_;
  }
  return false;
}

void DataFile::CheckStillAsSeen(std::int64_t k, const SlotSeen& seen) const {
  if (seen.IsAnything()) return;
  ItemRecord now;
  ReadNow(fd_.get(), k, now);
  if (!seen.Matches(now, Length())) {
    throw PlatformError(error::kFileChanged,
                        "slot " + std::to_string(k) + " no longer holds what was seen there");
  }
}

bool DataFile::StillAsReadAhead(std::int64_t k) {
  if (!fd_) throw std::logic_error("data file used before it was opened");
  if (!path_.empty()) CheckStillNamed();
  const bool cached = !cache_.empty() && k >= cached_first_ &&
                      static_cast<std::size_t>(k - cached_first_ + 1) * kSlotSize <= cache_.size();
  if (!cached) return true;  // not read ahead: read from the file when it is read
  const auto start =
      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k - cached_first_) * kSlotSize);
  ItemRecord now;
  if (ReadNow(fd_.get(), k, now) == kSlotSize &&
      std::equal(now.bytes.begin(), now.bytes.end(), cache_.begin() + start))
    return true;
  cache_.clear();
  return false;
}

}  // namespace reelbox
