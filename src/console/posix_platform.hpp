#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "console/posix_spooler.hpp"
#include "console/shell_runner.hpp"
#include "console/terminal.hpp"

namespace reelbox {

/// The system clock: steady time for waits, local time for the header and reports.
class SystemClock : public Clock {
 public:
  std::chrono::nanoseconds Now() const override;
  std::tm LocalTime() const override;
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
