#pragma once

#include <fstream>
#include <ostream>
#include <string>

#include "console/unique_fd.hpp"

namespace reelbox::tool {

/// A file that a command writes whole (export -o FILE): written beside FILE under a name of
/// its own and put in FILE's place only once it is complete and on the disk, so that a
/// failure part way leaves FILE as it was, and a reader never sees half of it.
class OutputFile {
 public:
  /// Why FILE is not to be written: it is `keep_path`, the file the command reads, through
  /// any link, or it is not a regular file; empty when it may be.
  static std::string Refusal(const std::string& path, const std::string& keep_path);
  /// Opens the file beside FILE; a failure throws PlatformError.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// What is written goes here.
  std::ostream& Stream() { return stream_; }
  /// Puts what was written in FILE's place, once it is on the disk; a failure throws
  /// PlatformError, and FILE stays as it was.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  UniqueFd fd_;  // kept open to flush the file to the disk
  std::ofstream stream_;
};

}  // namespace reelbox::tool
