// Any text as a mount table: the drives always begin with "/" and hold it once, name only
// absolute paths, none of them under /proc, /sys or /dev and none with a NUL byte, each once,
// in name order after "/".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/paths.hpp"
#include "widgets/forms/desktop.hpp"

namespace {

bool Under(std::string_view path, std::string_view top) {
  return path == top ||
         (path.size() > top.size() && path.substr(0, top.size()) == top && path[top.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> drives = reelbox::forms::DrivesFromMountTable(table);
  if (drives.empty() || drives[0] != "/") std::abort();
  for (std::size_t i = 1; i < drives.size(); ++i) {
    const std::string& drive = drives[i];
    if (drive == "/" || drive[0] != '/') std::abort();
    if (drive.find('\0') != std::string::npos) std::abort();
    if (Under(drive, "/proc") || Under(drive, "/sys") || Under(drive, "/dev")) std::abort();
    // Name order is strict between different names: sorted, and nothing twice.
    if (i > 1 && !reelbox::NameBefore(drives[i - 1], drive)) std::abort();
  }
  return 0;
}
