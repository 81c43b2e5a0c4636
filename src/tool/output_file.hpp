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
  /// Refuses (throws PlatformError) a FILE that is `keep_path`, the file the command reads,
  /// through any link, and a FILE that is not a regular file.
  OutputFile(const std::string& path, const std::string& keep_path);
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
