#pragma once

// Internal to the data file: the file operations that its two classes, `DataFile`
// (data_file.cpp) and `DataFileUpdate` (data_file_update.cpp), both use. No other code
// includes this header; the rest of the program reaches the file through those classes.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "console/unique_fd.hpp"
#include "store/item_record.hpp"

namespace reelbox::data_file_internal {

/// The bytes of a slot, as a file offset.
inline constexpr off_t kSlotBytes = static_cast<off_t>(kSlotSize);

/// Where slot `k` (from 1) starts in the file.
inline off_t SlotOffset(std::int64_t k) { return static_cast<off_t>(k - 1) * kSlotBytes; }

/// Throws "Bad file name" for a path that names no regular file.
[[noreturn]] void ThrowNotRegular(const std::string& path);

/// Opens `path` with `flags` when it is a regular file (or a missing one that `flags`
/// create); none, with `errno` set, when the open fails. A directory, a device, a FIFO or a
/// socket is refused: a device is never opened (that alone may do something), and the open
/// itself never waits (as it would for a FIFO without a writer).
UniqueFd OpenRegularFile(const std::string& path, int flags);

/// Whether an error is the refusal of a write: no permission, or a read-only file system.
bool IsRefusal(int errno_value);

/// Flushes what was written to a file to the disk: 0, or the errno of the failure. A file
/// that cannot be flushed (EINVAL) or that lies on a read-only file system counts as flushed.
int FlushFailure(int fd);

/// Whether a status is that of the file with this device and inode number.
bool IsFile(const struct stat& about, std::uint64_t device, std::uint64_t inode);

}  // namespace reelbox::data_file_internal
