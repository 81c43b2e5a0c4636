#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "console/printer_port.hpp"
#include "console/shell_runner.hpp"
#include "console/terminal.hpp"
#include "console/unique_fd.hpp"

namespace reelbox {

/// The system clock: steady time for waits, local time for the header and reports.
class SystemClock : public Clock {
 public:
  std::chrono::nanoseconds Now() const override;
  std::tm LocalTime() const override;
};

/// Printing through the system's print spooler: each job is a pipe into `lp` (or `lpr` when
/// `lp` is missing), started with a fixed argument list and never through a shell. No spooler
/// on the PATH is "device unavailable" (68); a spooler that breaks off or fails is "device
/// input/output error" (57), and so is one that the program cancels or that neither takes a
/// byte nor ends for the stall limit: it is then ended (SIGTERM, then SIGKILL) and reaped.
/// What the spooler writes on its error output is read as it comes; its first line with text
/// goes with the error as `DeviceMessage`.
class SpoolerPrinter : public PrinterPort {
 public:
  /// How long a wait for the spooler lasts between two questions to the program.
  static constexpr std::chrono::milliseconds kWaitSlice{50};

  /// `stall_limit`: how long the spooler may neither take a byte nor end before its job is
  /// given up.
  explicit SpoolerPrinter(std::chrono::milliseconds stall_limit = kSpoolerStallLimit);
  ~SpoolerPrinter() override;
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  void Open(const std::string& device) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  void Close() override;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  void BeginWait();
  void AwaitSpooler(bool for_room);
  int AwaitEnd();
  void ReadWhatItSays();
  std::string WhatItSaid() const;
  [[noreturn]] void FailedAfterItStopped(const std::string& detail);
  [[noreturn]] void GiveUp(const std::string& detail);
  void EndSpooler() noexcept;
  void Release() noexcept;

  std::chrono::milliseconds stall_limit_;
  pid_t child_ = -1;
  UniqueFd pipe_;        // the spooler's standard input
  UniqueFd errors_;      // its standard error
  UniqueFd exit_watch_;  // readable once it has ended; none where the system cannot tell
  std::string buffer_;
  std::string said_;        // its error output, up to the end of its first line with text
  bool said_line_ = false;  // that line is whole
  TimePoint wait_start_{};
  TimePoint last_progress_{};
  TimePoint last_ask_{};
};

/// The command interpreter: `$SHELL`, or `/bin/sh` when it is not set, run interactively on
/// the terminal. The program ignores Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT) while it runs.
class PosixShell : public ShellRunner {
 public:
  void Run() override;
};

/// The program that a command name runs, searched on the PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace reelbox
