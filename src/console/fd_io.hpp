#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/unique_fd.hpp"

namespace reelbox {

// Reads and writes on file descriptors that carry on where a signal broke in (EINTR) and
// move every byte asked for, so that no caller writes these loops again. Failures come back
// as `errno` values, for each caller to report in its own terms.

/// What a read or a write came to.
struct IoResult {
  std::size_t bytes = 0;  // the bytes moved
  int error = 0;          // the `errno` of a failure; 0 when there was none
  bool ended = false;     // a read met the end of its input
};

/// Called by `WriteAll` when a descriptor that does not block is full, with the bytes written
/// so far: it waits for room, or throws to give the write up.
using AwaitRoom = std::function<void(std::size_t written)>;

/// Writes all of `bytes` to `fd`. When `fd` does not block and is full, `await_room` is
/// called before the next try; without it the write waits until there is room. After a
/// failure, `bytes` of the result tells how far it came.
IoResult WriteAll(int fd, std::string_view bytes, const AwaitRoom& await_room = {});

/// Reads `fd` to the end of its input, handing each piece read to `take` as it comes. A
/// descriptor that does not block is read only as far as it holds bytes now: the read stops
/// there, without `ended`.
IoResult ReadAll(int fd, const std::function<void(std::string_view)>& take);
/// `ReadAll`, appending what is read to `out`.
IoResult ReadAll(int fd, std::string& out);

/// Reads what `fd` has now into `buffer`, in one read (`ended` when it met the end of the
/// input). A descriptor that does not block and holds nothing gives nothing, and no error.
IoResult ReadSome(int fd, std::span<char> buffer);

/// Reads the file `fd` from `offset` on (`pread`) until `buffer` is full or the file ends
/// (`ended`).
IoResult ReadAllAt(int fd, std::span<std::uint8_t> buffer, off_t offset);
/// Writes all of `bytes` into the file `fd` at `offset` (`pwrite`).
IoResult WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset);

/// The two ends of a pipe.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};
/// Makes a pipe (`pipe2` with `flags`); when that fails, neither end is held and `errno`
/// tells why.
Pipe MakePipe(int flags);

}  // namespace reelbox
