#pragma once

#include <stdexcept>
#include <string>

namespace reelbox {

/// The numbered platform errors that the activities' traps test.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
// The path no longer names the file opened, or the file was cut short, by another program.
inline constexpr int kFileChanged = 65;
// Another program holds a lock on the file.
inline constexpr int kFileInUse = 66;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

/// A failure of the platform, carrying its error number.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(int number);
  PlatformError(int number, const std::string& detail);
  /// A failure with what the failing device itself said about it (a print spooler's first
  /// line of error output), kept apart from `what()` to be shown to the user.
  PlatformError(int number, const std::string& detail, std::string device_message);

  /// A failure of number `number` told in words of its own, where the number's message
  /// would not say what happened: "Too many levels of symbolic links: F.DAT".
  static PlatformError Saying(int number, const std::string& message);

  /// The error number (see `error`).
  int number() const noexcept { return number_; }
  /// What the device said about the failure, as it said it; empty when it said nothing.
  const std::string& DeviceMessage() const noexcept { return device_message_; }

 private:
  struct Words {};
  PlatformError(Words, int number, const std::string& message)
      : std::runtime_error(message), number_(number) {}

  int number_;
  std::string device_message_;
};

/// Whether an error number is one the printer raises and the printing activities report as
/// a printer error: device fault, out of paper, device input/output error, device
/// unavailable (a time-out, 24, is not reported).
constexpr bool IsPrinterError(int number) {
  return number == error::kDeviceFault || number == error::kOutOfPaper ||
         number == error::kDeviceIoError || number == error::kDeviceUnavailable;
}

/// The platform error number for a C library errno value; the one place where they meet.
int ErrorNumberFromErrno(int errno_value);

/// Throws the platform error for `errno_value`, naming what failed.
[[noreturn]] void ThrowErrno(int errno_value, const std::string& what);

/// The message the platform gives for an error number, as in "Disk full".
std::string ErrorMessage(int number);

}  // namespace reelbox
