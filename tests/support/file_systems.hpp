#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "widgets/forms/desktop.hpp"

namespace reelbox::testing {

/// File systems as a test lays them out over a temporary tree: each directory mounted here
/// holds the file system of its number, down to the next directory mounted below it; "/"
/// holds file system 1. Paths are taken with their symbolic links followed, as `stat` takes
/// them; a path that does not exist is on none. The forms layer reads it through `Seam()`,
/// which must not outlive it.
class FileSystems {
 public:
  /// Mounts file system `number` on an existing directory.
  void Mount(const std::filesystem::path& directory, std::uint64_t number) {
    mounted_[std::filesystem::canonical(directory).string()] = number;
  }
  /// Takes the file system away from a directory (the medium taken out, the mount point left).
  void Unmount(const std::filesystem::path& directory) {
    mounted_.erase(std::filesystem::weakly_canonical(directory).string());
  }
  /// The file system that holds `path`.
  std::optional<std::uint64_t> Of(const std::string& path) const {
    std::error_code missing;
    std::filesystem::path at = std::filesystem::canonical(path, missing);
    if (missing) return std::nullopt;
    for (;; at = at.parent_path()) {
      const auto found = mounted_.find(at.string());
      if (found != mounted_.end()) return found->second;
      if (at == at.root_path()) return 1;
    }
  }
  forms::FileSystemOf Seam() const {
    return [this](const std::string& path) { return Of(path); };
  }

 private:
  std::map<std::string, std::uint64_t> mounted_;
};

}  // namespace reelbox::testing
