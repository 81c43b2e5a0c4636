#pragma once

#include <sys/types.h>

#include <string>

#include "console/printer_port.hpp"
#include "console/shell_runner.hpp"
#include "console/terminal.hpp"

namespace reelbox {

/// The system clock: steady time for waits, local time for the header and reports.
class SystemClock : public Clock {
 public:
  std::chrono::nanoseconds Now() const override;
  std::tm LocalTime() const override;
};

/// Printing through the system's print spooler: each job is a pipe into `lp` (or `lpr` when
/// `lp` is missing), started with a fixed argument list and never through a shell. No
/// spooler on the PATH is "device unavailable" (68); a spooler that breaks off or fails is
/// "device input/output error" (57).
class SpoolerPrinter : public PrinterPort {
 public:
  ~SpoolerPrinter() override;
  void Open(const std::string& device) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  void Close() override;

 private:
  void Abandon();

  pid_t child_ = -1;
  int pipe_ = -1;
  std::string buffer_;
};

/// The command interpreter: `$SHELL`, or `/bin/sh` when it is not set, run interactively on
/// the terminal. The program ignores the keyboard's interrupt while it runs.
class PosixShell : public ShellRunner {
 public:
  void Run() override;
};

/// The program that a command name runs, searched on the PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace reelbox
