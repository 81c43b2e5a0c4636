#include "console/platform_error.hpp"

#include <cerrno>
#include <utility>

namespace reelbox {

PlatformError::PlatformError(int number)
    : std::runtime_error(ErrorMessage(number)), number_(number) {}

PlatformError::PlatformError(int number, const std::string& detail)
    : std::runtime_error(ErrorMessage(number) + ": " + detail), number_(number) {}

PlatformError::PlatformError(int number, const std::string& detail, std::string device_message)
    : PlatformError(number, detail) {
  device_message_ = std::move(device_message);
}

int ErrorNumberFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return error::kPermissionDenied;
    case ENAMETOOLONG:
    case EILSEQ: return error::kBadFileName;
    case EISDIR: return error::kPathFileAccess;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENXIO:
    case ENODEV: return error::kDeviceUnavailable;
    case ENOMEDIUM: return error::kDiskNotReady;
    case EBADF: return error::kBadFileNameOrNumber;
    default: return error::kDeviceIoError;
  }
}

PlatformError PlatformError::Saying(int number, const std::string& message) {
  return PlatformError(Words{}, number, message);
}

void ThrowErrno(int errno_value, const std::string& what) {
  const int number = ErrorNumberFromErrno(errno_value);
  // Where the number's own message would not say what happened, the system's words do.
  switch (errno_value) {
    case ELOOP: throw PlatformError::Saying(number, "Too many levels of symbolic links: " + what);
    case EFBIG: throw PlatformError::Saying(number, "File size limit exceeded: " + what);
    case EDQUOT: throw PlatformError::Saying(number, "Disk quota exceeded: " + what);
    default: throw PlatformError(number, what);
  }
}

std::string ErrorMessage(int number) {
  switch (number) {
    case error::kIllegalFunctionCall: return "Illegal function call";
    case error::kDeviceTimeout: return "Device timeout";
    case error::kDeviceFault: return "Device fault";
    case error::kOutOfPaper: return "Out of paper";
    case error::kBadFileNameOrNumber: return "Bad file name or number";
    case error::kFileNotFound: return "File not found";
    case error::kDeviceIoError: return "Device I/O error";
    case error::kDiskFull: return "Disk full";
    case error::kInputPastEnd: return "Input past end of file";
    case error::kBadRecordNumber: return "Bad record number";
    case error::kBadFileName: return "Bad file name";
    case error::kFileChanged: return "File changed by another program";
    case error::kFileInUse: return "File in use by another program";
    case error::kTooManyFiles: return "Too many files";
    case error::kDeviceUnavailable: return "Device unavailable";
    case error::kPermissionDenied: return "Permission denied";
    case error::kDiskNotReady: return "Disk not ready";
    case error::kPathFileAccess: return "Path/File access error";
    case error::kPathNotFound: return "Path not found";
    default: return "Unprintable error " + std::to_string(number);
  }
}

}  // namespace reelbox
