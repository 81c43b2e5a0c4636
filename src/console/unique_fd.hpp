#pragma once

#include <unistd.h>

#include <utility>

namespace reelbox {

/// Owns one file descriptor and closes it when it goes; -1 holds none. Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  /// Takes `fd` over (-1 for none).
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  /// The descriptor, still owned; -1 for none.
  int get() const noexcept { return fd_; }
  /// Whether a descriptor is held.
  explicit operator bool() const noexcept { return fd_ >= 0; }
  /// Hands the descriptor over to the caller, who closes it; none is held afterwards.
  int release() noexcept { return std::exchange(fd_, -1); }
  /// Closes the descriptor held, if any, and takes `fd` over.
  void reset(int fd = -1) noexcept {
    const int old = std::exchange(fd_, fd);
    if (old >= 0) ::close(old);
  }
  /// Closes the descriptor now for a caller that needs to know whether that failed (a file
  /// system may report a failed write only here): 0, or -1 with `errno` set, as `close`
  /// gives. None is held afterwards either way; holding none, it does nothing and gives 0.
  int close() noexcept {
    const int old = release();
    return old >= 0 ? ::close(old) : 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace reelbox
