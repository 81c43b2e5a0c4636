#include "console/fd_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace reelbox {
namespace {

// How much `ReadAll` reads at once.
constexpr std::size_t kReadPiece = 16384;

bool WouldBlock(int errno_value) { return errno_value == EAGAIN || errno_value == EWOULDBLOCK; }

// Waits until `fd` can take a byte (or has failed, which the next write tells); 0 or errno.
int AwaitWritable(int fd) {
  pollfd watch{fd, POLLOUT, 0};
  while (::poll(&watch, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

IoResult WriteAll(int fd, std::string_view bytes, const AwaitRoom& await_room) {
  IoResult result;
  while (result.bytes < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + result.bytes, bytes.size() - result.bytes);
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !WouldBlock(errno)) {
      result.error = errno;
      return result;
    }
    // Full (a write of nothing counts as full too): wait for room.
    if (await_room) {
      await_room(result.bytes);
    } else if (const int failed = AwaitWritable(fd); failed != 0) {
      result.error = failed;
      return result;
    }
  }
  return result;
}

IoResult ReadAll(int fd, const std::function<void(std::string_view)>& take) {
  IoResult result;
  char piece[kReadPiece];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
      take(std::string_view(piece, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      result.ended = true;
      return result;
    } else if (errno != EINTR) {
      if (!WouldBlock(errno)) result.error = errno;
      return result;
    }
  }
}

IoResult ReadAll(int fd, std::string& out) {
  return ReadAll(fd, [&out](std::string_view piece) { out.append(piece); });
}

IoResult ReadSome(int fd, std::span<char> buffer) {
  IoResult result;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) {
      result.bytes = static_cast<std::size_t>(n);
      result.ended = n == 0 && !buffer.empty();
      return result;
    }
    if (errno != EINTR) {
      if (!WouldBlock(errno)) result.error = errno;
      return result;
    }
  }
}

IoResult ReadAllAt(int fd, std::span<std::uint8_t> buffer, off_t offset) {
  IoResult result;
  while (result.bytes < buffer.size()) {
    const ssize_t n = ::pread(fd, buffer.data() + result.bytes, buffer.size() - result.bytes,
                              offset + static_cast<off_t>(result.bytes));
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (n == 0) {
      result.ended = true;
      break;
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

IoResult WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  IoResult result;
  while (result.bytes < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + result.bytes, bytes.size() - result.bytes,
                               offset + static_cast<off_t>(result.bytes));
    if (n >= 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

Pipe MakePipe(int flags) {
  int ends[2];
  if (::pipe2(ends, flags) != 0) return {};
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace reelbox
