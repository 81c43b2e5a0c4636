#pragma once

namespace reelbox {

/// Runs the system's command interpreter on the terminal until the user leaves it.
class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  /// Runs the interpreter; returns when it ends or could not be started.
  virtual void Run() = 0;
};

}  // namespace reelbox
