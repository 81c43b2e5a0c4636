#include "widgets/forms/desktop.hpp"

#include <mntent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "files/paths.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {
namespace {

// File systems of the kernel's own that hold nothing a user keeps files in.
constexpr std::array<std::string_view, 22> kPseudoFileSystems = {
    "proc",      "sysfs",      "cgroup",    "cgroup2",    "devpts",      "devtmpfs",
    "mqueue",    "debugfs",    "tracefs",   "securityfs", "pstore",      "bpf",
    "configfs",  "fusectl",    "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs",
    "selinuxfs", "rpc_pipefs", "nsfs",      "nfsd"};

// Room for one line of the table: a mount point of the longest path, every byte of it written
// as an octal escape, with the device and options around it.
constexpr std::size_t kLongestMountLine = 65536;

struct CloseStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

bool Under(std::string_view path, std::string_view top) {
  return path == top ||
         (path.size() > top.size() && path.substr(0, top.size()) == top && path[top.size()] == '/');
}

// The mark of a drive's name shortened.
constexpr std::string_view kCut = "...";

std::optional<std::uint64_t> DeviceOf(const std::string& path) {
  struct stat about {};
  if (::stat(path.c_str(), &about) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(about.st_dev);
}

}  // namespace

std::vector<std::string> ShortDriveNames(const std::vector<std::string>& drives, int width) {
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  std::vector<std::string> whole;
  for (const std::string& drive : drives) whole.push_back(Utf8ToCp437Shown(drive));
  const std::size_t count = whole.size();
  std::vector<std::size_t> head(count, 0);  // the characters kept from the beginning
  const auto shortened = [&](std::size_t i) {
    const std::string& name = whole[i];
    if (name.size() <= room) return name;
    if (room <= kCut.size()) return name.substr(name.size() - room);
    const std::size_t tail = room - kCut.size() - head[i];
    return name.substr(0, head[i]) + std::string(kCut) + name.substr(name.size() - tail);
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(shortened(i));
  // The names that look like another keep one more character of their beginning each round,
  // as long as some of their end is left.
  for (;;) {
    std::vector<std::size_t> alike;
    for (std::size_t i = 0; i < count; ++i) {
      if (whole[i].size() <= room || head[i] + kCut.size() + 1 >= room) continue;
      for (std::size_t j = 0; j < count; ++j) {
        if (j != i && names[j] == names[i]) {
          alike.push_back(i);
          break;
        }
      }
    }
    if (alike.empty()) break;
    for (const std::size_t i : alike) {
      ++head[i];
      names[i] = shortened(i);
    }
  }
  return names;
}

std::vector<std::string> DrivesFromMountTable(std::string_view table) {
  std::vector<std::string> drives{"/"};
  // The C library reads the table (and decodes the octal escapes of its blanks, tabs, line
  // ends and backslashes, "\040" for a blank) from a stream over the text.
  std::string text(table);
  const std::unique_ptr<std::FILE, CloseStream> stream(
      text.empty() ? nullptr : ::fmemopen(text.data(), text.size(), "r"));
  std::vector<char> line(kLongestMountLine);
  mntent entry{};
  while (stream &&
         ::getmntent_r(stream.get(), &entry, line.data(), static_cast<int>(line.size()))) {
    const std::string path = entry.mnt_dir;
    const std::string_view type = entry.mnt_type;
    // A line of fewer than three fields names no file system.
    if (type.empty() || path.empty() || path[0] != '/') continue;
    if (std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
        kPseudoFileSystems.end())
      continue;
    if (Under(path, "/proc") || Under(path, "/sys") || Under(path, "/dev")) continue;
    if (std::find(drives.begin(), drives.end(), path) == drives.end()) drives.push_back(path);
  }
  std::sort(drives.begin() + 1, drives.end(),
            [](const std::string& a, const std::string& b) { return NameBefore(a, b); });
  return drives;
}

Desktop::Desktop(Console& console) : console_(console), file_system_of_(DeviceOf) {}

std::string Desktop::OpeningDirectory() const {
  return opening_directory_ ? *opening_directory_ : console_.CurrentDirectory();
}

void Desktop::SetMountTable(std::string table) {
  mount_table_ = std::move(table);
  drives_.reset();
}

void Desktop::SetFileSystemOf(FileSystemOf file_system_of) {
  file_system_of_ = std::move(file_system_of);
  drives_.reset();
}

void Desktop::LoadDrives() {
  std::string table;
  if (mount_table_) {
    table = *mount_table_;
  } else {
    std::ifstream in("/proc/mounts");
    std::stringstream text;
    text << in.rdbuf();
    table = text.str();
  }
  std::vector<std::string> drives;
  drive_file_systems_.clear();
  for (const std::string& drive : DrivesFromMountTable(table)) {
    // A file mounted over another (as containers do for /etc/hosts) holds no directories.
    if (drive != "/" && !IsDirectory(drive)) continue;
    drives.push_back(drive);
    drive_file_systems_.push_back(file_system_of_(drive));
  }
  drives_ = std::move(drives);
}

const std::vector<std::string>& Desktop::Drives() {
  if (!drives_) LoadDrives();
  return *drives_;
}

std::string Desktop::DriveOf(const std::string& path) {
  const std::vector<std::string>& drives = Drives();
  // A symbolic link leads into the file system of what it names.
  std::error_code unknown;
  const std::filesystem::path real = std::filesystem::canonical(path, unknown);
  const std::string where = unknown ? path : real.string();
  const std::optional<std::uint64_t> file_system = file_system_of_(path);
  std::string longest = "/";
  std::string same;  // the longest on the file system of the path
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const std::string& drive = drives[i];
    if (drive != "/" && !Under(where, drive)) continue;
    if (drive.size() > longest.size()) longest = drive;
    if (file_system && drive_file_systems_[i] == file_system && drive.size() > same.size())
      same = drive;
  }
  return same.empty() ? longest : same;
}

bool Desktop::IsDrive(const std::string& path) {
  const auto& drives = Drives();
  return std::find(drives.begin(), drives.end(), path) != drives.end();
}

void Desktop::Open(Form& form) {
  Console& con = console();
  if (shown_.empty()) {
    saved_fore_ = con.ForeColour();
    saved_back_ = con.BackColour();
    saved_cursor_ = con.CursorVisible();
    saved_pointer_ = con.PointerShown();
    left_down_ = false;
  }
  shown_.push_back(&form);
}

void Desktop::Close(Form& form) {
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  if (!shown_.empty()) return;
  Console& con = console();
  con.SetPages(0, 0);
  con.SetColour(saved_fore_, saved_back_);
  con.SetCursor(saved_cursor_);
  if (saved_pointer_) {
    con.MouseShow();
  } else {
    con.MouseHide();
  }
}

void Desktop::DrawIfChanged() {
  if (!needs_draw_) return;
  needs_draw_ = false;
  Draw();
}

Desktop::PointerChange Desktop::NotePointer(const PointerStatus& pointer) {
  PointerChange change;
  change.moved = pointer.row != pointer_row_ || pointer.column != pointer_column_;
  change.pressed = pointer.left && !left_down_;
  change.released = !pointer.left && left_down_;
  pointer_row_ = pointer.row;
  pointer_column_ = pointer.column;
  left_down_ = pointer.left;
  return change;
}

void Desktop::Draw() {
  Console& con = console();
  // The first drawing is made while page 0 is still shown, so that it appears whole.
  con.SetPages(1, con.VisiblePage());
  if (backdrop_) {
    con.CopyPage(0, 1);
  } else {
    con.SetColour(kDesktopColours.fore, kDesktopColours.back);
    for (int row = 1; row <= kScreenRows; ++row) con.WriteAt(row, 1, Chars(kScreenColumns, 176));
  }
  for (const Form* form : shown_) form->Paint();
  std::optional<std::pair<int, int>> cursor;
  if (!shown_.empty()) cursor = shown_.back()->ScreenCursor();
  if (cursor) {
    con.MoveCursor(cursor->first, cursor->second);
    con.SetCursor(true);
  } else {
    con.SetCursor(false);
  }
  con.SetPages(1, 1);
}

}  // namespace reelbox::forms
