#pragma once

#include <string>
#include <string_view>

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

  /// Writes the whole file and puts it in FILE's place.
  void Commit(std::string_view bytes);

 private:
  std::string path_;
  std::string temporary_;
  UniqueFd fd_;
};

}  // namespace reelbox::tool
