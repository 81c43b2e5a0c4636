#pragma once

#include <string>
#include <string_view>

namespace reelbox {

/// Where printed bytes go: the system's print spooler, or a capture in tests. Failures are
/// thrown as `PlatformError` with the printer numbers (24, 25, 27, 57, 68).
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  /// Starts a print job for the device name.
  virtual void Open(const std::string& device) = 0;
  /// Sends bytes of the open job.
  virtual void Write(std::string_view bytes) = 0;
  /// Hands everything written so far on to the spooler.
  virtual void Flush() = 0;
  /// Ends the job; everything written has reached the spooler when it returns.
  virtual void Close() = 0;
};

}  // namespace reelbox
