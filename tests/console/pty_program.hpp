#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/unique_fd.hpp"

namespace reelbox::testing {

/// Settings of the environment for a program: a value, or none to unset the variable.
using Environment = std::vector<std::pair<const char*, std::optional<std::string>>>;

/// The program on a pseudo-terminal of 80 x 25, started in a directory (in an xterm with a
/// UTF-8 locale and colours, unless `environment` says otherwise) with `arguments`, never
/// writing a core file; the test reads all it writes and types keys. A program still
/// running at the end is killed.
class PtyProgram {
 public:
  explicit PtyProgram(const std::filesystem::path& directory, const Environment& environment = {},
                      const std::vector<std::string>& arguments = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  /// Reads until `text` has come (since the last text found), or 20 seconds have passed.
  bool ReadUntil(const std::string& text);
  /// Reads until nothing more comes for a moment: the program waits for a key again. (Only
  /// changed cells are sent, so a text on screen need not come in one piece.)
  void Settle();
  void Send(const std::string& keys);
  /// The exit status (128 plus the signal's number for a program ended by a signal), after
  /// up to 10 seconds; -1 when it did not end.
  int Wait();
  const std::string& Seen() const { return seen_; }
  pid_t Pid() const { return child_; }
  int master() const { return master_.get(); }

 private:
  pid_t child_ = -1;
  UniqueFd master_;
  std::string seen_;
  std::size_t mark_ = 0;
};

}  // namespace reelbox::testing
