#include "tool/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "console/platform_error.hpp"
#include "tool/data_input.hpp"

namespace reelbox::tool {
namespace {

/// The directory of a path, for the temporary file beside it.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string OutputFile::Refusal(const std::string& path, const std::string& keep_path) {
  struct stat output {};
  if (::stat(path.c_str(), &output) != 0) return {};
  if (!S_ISREG(output.st_mode)) return FileShown(path) + " is not a regular file";
  struct stat kept {};
  if (keep_path != "-" && ::stat(keep_path.c_str(), &kept) == 0 && kept.st_dev == output.st_dev &&
      kept.st_ino == output.st_ino) {
    return FileShown(path) + " is " + FileShown(keep_path) +
           " itself, the file read: it is not written over";
  }
  return {};
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  std::random_device random;
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    temporary_ = DirectoryOf(path) + "/.reelbox-data-" + std::to_string(random()) + ".tmp";
    fd_.reset(
        ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd_ && errno != EEXIST) ThrowErrno(errno, FileShown(path));
  }
  if (!fd_) ThrowErrno(EEXIST, FileShown(path));
  stream_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!stream_) ThrowErrno(errno, FileShown(path));
}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::Commit() {
  stream_.close();
  if (stream_.fail()) ThrowErrno(errno != 0 ? errno : EIO, FileShown(path_));
  if (::fsync(fd_.get()) != 0 && errno != EINVAL) ThrowErrno(errno, FileShown(path_));
  if (fd_.close() != 0) ThrowErrno(errno, FileShown(path_));
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) ThrowErrno(errno, FileShown(path_));
  temporary_.clear();
  const UniqueFd directory(::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
}

}  // namespace reelbox::tool
