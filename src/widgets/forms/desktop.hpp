#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace reelbox::forms {

class Form;

/// The drives of a mount table (the text of /proc/mounts): the mount points of the file
/// systems that hold directories a user may browse, "/" first and the others by name;
/// pseudo file systems (proc, sysfs, cgroup, devpts, ...) and anything under /proc, /sys
/// and /dev are left out.
std::vector<std::string> DrivesFromMountTable(std::string_view table);

/// The forms layer's screen: the backdrop, the windows shown over it (drawn on page 1, so
/// that page 0 comes back unchanged when the last one closes), the drives, and the state of
/// the pointer that the windows shown one over the other share.
class Desktop {
 public:
  explicit Desktop(Console& console);
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Console& console() { return console_; }
  int ScreenRows() const { return kScreenRows; }
  int ScreenColumns() const { return kScreenColumns; }

  /// The backdrop setting: the screen shown now stays visible behind the windows. Without
  /// it, the windows stand on a plain shaded screen.
  void TakeBackdrop() { backdrop_ = true; }
  bool HasBackdrop() const { return backdrop_; }

  /// Reads the drives from this mount table text instead of /proc/mounts.
  void SetMountTable(std::string table);
  /// The drives the drive lists offer: the mount points that are directories, "/" first.
  const std::vector<std::string>& Drives();
  /// The drive that holds `path`: the longest drive that is `path` or a directory above it.
  std::string DriveOf(const std::string& path);
  /// Whether `path` is one of the drives.
  bool IsDrive(const std::string& path);

  // For the windows themselves.
  /// A window starts its modal show; the first one saves the console's colours and cursor.
  void Open(Form& form);
  /// A window ends its modal show; after the last one page 0 is shown again as it was.
  void Close(Form& form);
  /// Draws the backdrop and every window shown, in order, on page 1 and shows that page.
  void Draw();
  /// Whether the left button was down at the last look (shared by nested windows, so that a
  /// window opened by a press does not take the same press as its own).
  bool left_down = false;
  /// Something changed since the windows were last drawn.
  bool needs_draw = true;
  /// The cell where the pointer was last seen.
  int pointer_row = 1;
  int pointer_column = 1;

 private:
  void LoadDrives();

  Console& console_;
  bool backdrop_ = false;
  std::optional<std::string> mount_table_;
  std::optional<std::vector<std::string>> drives_;
  std::vector<Form*> shown_;
  int saved_fore_ = 7;
  int saved_back_ = 0;
  bool saved_cursor_ = false;
  bool saved_pointer_ = false;
};

}  // namespace reelbox::forms
