#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace reelbox {

/// What a printer operation asks the program while it waits for the spooler to take bytes
/// or to finish the job.
class PrinterWait {
 public:
  virtual ~PrinterWait() = default;
  /// Asked about every 50 ms while the operation waits; `waited` is how long it has waited
  /// so far. False ends the job: the user cancelled it.
  virtual bool GoOn(std::chrono::nanoseconds waited) = 0;
};

/// How long a print spooler may neither take a byte nor finish before its job is given up.
inline constexpr std::chrono::seconds kSpoolerStallLimit{30};

/// Why a job the program gave up failed, as its error's `DeviceMessage` says it.
namespace printer_reason {
/// The user cancelled the job while it waited.
inline constexpr std::string_view kCancelled = "cancelled";
/// There is no spooler to hand the job to.
inline constexpr std::string_view kNoSpooler = "no lp or lpr on the PATH";
/// The spooler neither took a byte nor ended for `limit`: "no answer in 30 s".
std::string NoAnswer(std::chrono::milliseconds limit);
}  // namespace printer_reason

/// What the spooler tells of a job it took.
struct JobTaken {
  /// The queue the job waits in because that queue is stopped (disabled or paused); empty
  /// when it is not, or when the spooler cannot tell.
  std::string stopped_queue;
};

/// Where printed bytes go: the system's print spooler, or a capture in tests. Failures are
/// thrown as `PlatformError` with the printer numbers (24, 25, 27, 57, 68). A job cancelled
/// through `PrinterWait`, or one whose spooler neither takes a byte nor finishes for
/// `kSpoolerStallLimit`, ends with 57; its `DeviceMessage` then says which
/// (`printer_reason`).
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  /// Starts a print job for the device name.
  virtual void Open(const std::string& device) = 0;
  /// Sends bytes of the open job.
  virtual void Write(std::string_view bytes) = 0;
  /// Hands everything written so far on to the spooler, and waits until it has taken it.
  virtual void Flush() = 0;
  /// Ends the job; everything written has reached the spooler when it returns. Tells what the
  /// spooler knows of the job (nothing when no job was open).
  virtual JobTaken Close() = 0;

  /// Who is asked while an operation waits (nobody: it waits on, up to its own limit).
  void SetWait(PrinterWait* wait) { wait_ = wait; }

 protected:
  /// Whether to go on waiting, after `waited` of this wait.
  bool GoOn(std::chrono::nanoseconds waited) const {
    return wait_ == nullptr || wait_->GoOn(waited);
  }

 private:
  PrinterWait* wait_ = nullptr;
};

}  // namespace reelbox
