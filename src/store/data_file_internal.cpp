#include "store/data_file_internal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform_error.hpp"

namespace reelbox::data_file_internal {

void ThrowNotRegular(const std::string& path) {
  throw PlatformError(error::kBadFileName, path + " (not a regular file)");
}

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

bool IsRefusal(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

int FlushFailure(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

bool IsFile(const struct stat& about, std::uint64_t device, std::uint64_t inode) {
  return static_cast<std::uint64_t>(about.st_dev) == device &&
         static_cast<std::uint64_t>(about.st_ino) == inode;
}

}  // namespace reelbox::data_file_internal
