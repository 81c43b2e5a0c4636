#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

/// The names the drive lists show for `drives`, each in at most `width` characters of code
/// page 437: a drive that fits is shown whole; a longer one as "..." and the end of its path,
/// and where that would look like another drive's name, with the beginning of its path too
/// ("/m...b/films"), so that no two drives look alike.
std::vector<std::string> ShortDriveNames(const std::vector<std::string>& drives, int width);

/// Which file system holds a path: the device number `stat` gives it, or nothing when the
/// path cannot be reached.
using FileSystemOf = std::function<std::optional<std::uint64_t>(const std::string& path)>;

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

  /// The directory the lists show when their template names none: the program's current
  /// directory, unless another one is set (when that one is gone, for instance).
  void SetOpeningDirectory(std::string directory) { opening_directory_ = std::move(directory); }
  std::string OpeningDirectory() const;

  /// Reads the drives from this mount table text instead of /proc/mounts.
  void SetMountTable(std::string table);
  /// Tells file systems apart by `file_system_of` instead of by `stat`.
  void SetFileSystemOf(FileSystemOf file_system_of);
  /// The drives the drive lists offer: the mount points that are directories, "/" first.
  const std::vector<std::string>& Drives();
  /// The drive that holds `path`: the longest drive on the file system of `path` that is
  /// `path` or a directory above it, symbolic links followed; when there is none (or the file
  /// system cannot be told), the longest drive above it.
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
  /// Something changed since the windows were last drawn: `DrawIfChanged` draws them again.
  void MarkChanged() { needs_draw_ = true; }
  /// Draws the windows (`Draw`) when something changed since they were last drawn.
  void DrawIfChanged();

  /// What a look at the pointer found, against the look before it.
  struct PointerChange {
    bool pressed = false;   // the left button went down
    bool released = false;  // the left button went up
    bool moved = false;     // the pointer is on another cell
  };
  /// Notes where the pointer is and whether its left button is down, and tells what changed
  /// since the last look. The looks are shared by the windows shown one over another, so that
  /// a window opened by a press does not take the same press as its own.
  PointerChange NotePointer(const PointerStatus& pointer);

 private:
  void LoadDrives();

  Console& console_;
  bool backdrop_ = false;
  std::optional<std::string> opening_directory_;
  std::optional<std::string> mount_table_;
  FileSystemOf file_system_of_;
  std::optional<std::vector<std::string>> drives_;
  std::vector<std::optional<std::uint64_t>> drive_file_systems_;  // as the drives were read
  std::vector<Form*> shown_;
  int saved_fore_ = 7;
  int saved_back_ = 0;
  bool saved_cursor_ = false;
  bool saved_pointer_ = false;
  bool needs_draw_ = true;
  bool left_down_ = false;  // at the last look
  int pointer_row_ = 1;     // the cell where the pointer was last seen
  int pointer_column_ = 1;
};

}  // namespace reelbox::forms
