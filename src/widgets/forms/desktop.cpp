#include "widgets/forms/desktop.hpp"

#include <mntent.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "console/text.hpp"
#include "widgets/forms/form.hpp"
#include "widgets/forms/paths.hpp"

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

}  // namespace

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

Desktop::Desktop(Console& console) : console_(console) {}

void Desktop::SetMountTable(std::string table) {
  mount_table_ = std::move(table);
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
  for (const std::string& drive : DrivesFromMountTable(table)) {
    // A file mounted over another (as containers do for /etc/hosts) holds no directories.
    if (drive == "/" || IsDirectory(drive)) drives.push_back(drive);
  }
  drives_ = std::move(drives);
}

const std::vector<std::string>& Desktop::Drives() {
  if (!drives_) LoadDrives();
  return *drives_;
}

std::string Desktop::DriveOf(const std::string& path) {
  std::string best = "/";
  for (const std::string& drive : Drives()) {
    if (drive.size() > best.size() && Under(path, drive)) best = drive;
  }
  return best;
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
    left_down = false;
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
