#include "widgets/forms/desktop.hpp"

#include <algorithm>
#include <array>
#include <fstream>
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

// Mount points in the table are written with octal escapes for blanks, tabs, line ends and
// backslashes ("\040" for a blank).
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool Under(std::string_view path, std::string_view top) {
  return path == top ||
         (path.size() > top.size() && path.substr(0, top.size()) == top && path[top.size()] == '/');
}

}  // namespace

std::vector<std::string> DrivesFromMountTable(std::string_view table) {
  std::vector<std::string> drives{"/"};
  std::istringstream lines{std::string(table)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    const std::string path = Unescaped(mount_point);
    if (path.empty() || path[0] != '/') continue;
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
