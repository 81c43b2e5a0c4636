#pragma once

#include <chrono>
#include <string>

#include "console/posix_child_group.hpp"
#include "console/printer_port.hpp"
#include "console/unique_fd.hpp"

namespace reelbox {

/// Printing through the system's print spooler: each job is a pipe into `lp` (or `lpr` when
/// `lp` is missing), started with a fixed argument list, never through a shell, in a process
/// group of its own. No spooler on the PATH is "device unavailable" (68); a spooler that
/// breaks off or fails is "device input/output error" (57), and so is one that the program
/// cancels or that neither takes a byte nor ends for the stall limit: its whole group is then
/// ended (SIGTERM, then SIGKILL) and the spooler reaped. What the spooler writes on its
/// error output is read as it comes; its first line with text goes with the error as
/// `DeviceMessage` (or, where it said nothing, why the job failed). Once it has taken a job,
/// `lpstat` is asked whether the job's queue is stopped.
class SpoolerPrinter : public PrinterPort {
 public:
  /// How long a wait for the spooler lasts between two questions to the program.
  static constexpr std::chrono::milliseconds kWaitSlice{50};
  /// How long the question whether a job's queue is stopped may take.
  static constexpr std::chrono::milliseconds kQueueQuestionLimit{5000};

  /// `stall_limit`: how long the spooler may neither take a byte nor end before its job is
  /// given up; `question_limit`: how long `lpstat` may take to answer.
  explicit SpoolerPrinter(std::chrono::milliseconds stall_limit = kSpoolerStallLimit,
                          std::chrono::milliseconds question_limit = kQueueQuestionLimit);
  ~SpoolerPrinter() override;
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  void Open(const std::string& device) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  JobTaken Close() override;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  /// What a wait is for: room in the pipe, the spooler's end, or the pipe emptied.
  enum class Awaited { kRoom, kEnd, kTaken };

  void Send();
  void AwaitTaken();
  bool Finish();
  void BeginWait();
  void AwaitSpooler(Awaited awaited);
  int AwaitEnd();
  void ReadWhatItSays();
  std::string WhatItSaid() const;
  [[noreturn]] void FailedAfterItStopped(const std::string& detail);
  [[noreturn]] void GiveUp(const std::string& detail, std::string reason);
  void EndSpooler() noexcept;
  void Release() noexcept;

  std::chrono::milliseconds stall_limit_;
  std::chrono::milliseconds question_limit_;
  ChildGroup child_;
  std::string name_;  // the spooler's command name
  UniqueFd pipe_;     // the spooler's standard input
  UniqueFd errors_;   // its standard error
  std::string buffer_;
  std::string said_;        // its error output, up to the end of its first line with text
  bool said_line_ = false;  // that line is whole
  TimePoint wait_start_{};
  TimePoint last_progress_{};
  TimePoint last_ask_{};
};

}  // namespace reelbox
