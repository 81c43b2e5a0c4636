#include "widgets/forms/file_lists.hpp"

#include <algorithm>

#include "console/platform_error.hpp"
#include "files/paths.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox::forms {
namespace {

// Deep directories go on indenting, one column a level, as long as this many columns of
// their names are left to read.
constexpr int kNameRoom = 8;

}  // namespace

// --- The framed list ------------------------------------------------------------------------

void FramedList::Paint(const Painter& painter, bool focused) const {
  const int width = Columns() - 2;
  const int shown = VisibleRows();
  const int count = EntryCount();
  painter.Write(Row(), Column(), Chars(1, 218) + Chars(width, 196) + Chars(1, 191), kWindowColours);
  for (int r = 0; r < shown; ++r) {
    const int i = top_ + r;
    Colours colours = kWindowColours;
    if (i == MarkedEntry()) colours = kMarkedEntryColours;
    if (i == highlighted_) colours = focused ? kHighlightColours : kIdleHighlightColours;
    if (!painter.ShowsColours())
      colours = MonochromeListColours(i == MarkedEntry(), i == highlighted_, focused);
    const std::string text = i < count ? EntryText(i) : std::string();
    painter.Write(Row() + 1 + r, Column(), Chars(1, 179), kWindowColours);
    painter.Write(Row() + 1 + r, Column() + 1, Fitted(text, width), colours);
    painter.Write(Row() + 1 + r, Column() + Columns() - 1, Chars(1, 179), kWindowColours);
  }
  painter.Write(Row() + Rows() - 1, Column(), Chars(1, 192) + Chars(width, 196) + Chars(1, 217),
                kWindowColours);
  // A scroll bar on the right-hand frame when the entries do not all fit.
  if (count > shown && shown >= 3) {
    const int bar = Column() + Columns() - 1;
    const int track = shown - 2;
    for (int r = 0; r < track; ++r)
      painter.Write(Row() + 2 + r, bar, Chars(1, 176), kWindowColours);
    const int thumb = (top_ * (track - 1)) / std::max(1, count - shown);
    painter.Write(Row() + 2 + std::clamp(thumb, 0, track - 1), bar, Chars(1, 254), kWindowColours);
    painter.Write(Row() + 1, bar, Chars(1, 24), kWindowColours);
    painter.Write(Row() + shown, bar, Chars(1, 25), kWindowColours);
  }
}

void FramedList::Highlight(int i) {
  const int count = EntryCount();
  if (count == 0) {
    ResetView();
    return;
  }
  highlighted_ = std::clamp(i, 0, count - 1);
  const int shown = std::max(VisibleRows(), 1);
  if (highlighted_ < top_) top_ = highlighted_;
  if (highlighted_ >= top_ + shown) top_ = highlighted_ - shown + 1;
}

bool FramedList::MoveKey(Key key) {
  const int count = EntryCount();
  const int page = std::max(VisibleRows(), 1);
  const int at = highlighted_;
  int to = at;
  if (key == keys::kUp) {
    to = at <= 0 ? 0 : at - 1;
  } else if (key == keys::kDown) {
    to = at + 1;
  } else if (key == keys::kPgUp) {
    to = at - page;
  } else if (key == keys::kPgDn) {
    to = at < 0 ? page - 1 : at + page;
  } else if (key == keys::kHome) {
    to = 0;
  } else if (key == keys::kEnd) {
    to = count - 1;
  } else {
    return false;
  }
  if (count == 0) return true;
  Highlight(to);
  if (highlighted_ != at) HighlightMoved();
  return true;
}

int FramedList::EntryAtPress(int row, int column) {
  const int shown = VisibleRows();
  const int count = EntryCount();
  const int r = row - Row() - 1;
  if (r < 0 || r >= shown) return -1;
  if (count > shown && shown >= 3 && column == Column() + Columns() - 1) {
    const int last_top = count - shown;
    if (r == 0) {
      top_ = std::max(top_ - 1, 0);
    } else if (r == shown - 1) {
      top_ = std::min(top_ + 1, last_top);
    } else {
      const int thumb = (top_ * (shown - 3)) / std::max(1, last_top);
      top_ = std::clamp(r - 1 < thumb ? top_ - shown : top_ + shown, 0, last_top);
    }
    return -1;
  }
  if (column <= Column() || column >= Column() + Columns() - 1) return -1;
  const int i = top_ + r;
  return i < count ? i : -1;
}

// --- The file list --------------------------------------------------------------------------

FileListBox::FileListBox(Form& form, const ControlTemplate& t)
    : FramedList(form, t), pattern_(t.content.empty() ? "*.*" : t.content) {
  Read(form.desktop().OpeningDirectory(), pattern_);
}

void FileListBox::Read(const std::string& path, const std::string& pattern) {
  const DirectoryEntries entries = ReadDirectory(path);
  std::vector<std::string> names;
  for (const std::string& name : entries.files) {
    if (MatchesPattern(name, pattern)) names.push_back(name);
  }
  path_ = path;
  pattern_ = pattern;
  names_ = std::move(names);
  ResetView();
}

void FileListBox::SetPath(const std::string& path) {
  const std::string target = ResolvePath(path_, path);
  if (!IsDirectory(target)) throw PlatformError(error::kPathNotFound, target);
  Read(target, pattern_);
}

void FileListBox::SetPattern(const std::string& pattern) { Read(path_, pattern); }

std::string FileListBox::FileName() const {
  return ListIndex() >= 0 ? List(ListIndex()) : std::string();
}

void FileListBox::SetFileName(const std::string& text) {
  std::string name = text;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (IsDirectory(ResolvePath(path_, name))) {
    SetPath(name);
    return;
  }
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? ""
                                : slash == 0               ? "/"
                                                           : name.substr(0, slash);
  const std::string rest = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string target = ResolvePath(path_, directory);
  if (!IsDirectory(target)) throw PlatformError(error::kPathNotFound, target);
  Read(target, rest);
  if (HasWildcard(rest) || names_.empty()) return;
  const auto exact = std::find(names_.begin(), names_.end(), rest);
  Highlight(exact == names_.end() ? 0 : static_cast<int>(exact - names_.begin()));
  if (on_double_click) on_double_click();
}

std::string FileListBox::EntryText(int i) const { return Utf8ToCp437Shown(List(i)); }

std::optional<std::pair<int, int>> FileListBox::CursorCell() const {
  // With no file selected, the cursor on the first row shows that the list has the focus.
  if (ListIndex() >= 0) return std::nullopt;
  return std::make_pair(Row() + 1, Column() + 1);
}

void FileListBox::HighlightMoved() {
  if (on_click) on_click();
}

void FileListBox::KeyDown(Key key) {
  if (MoveKey(key) || !key.IsCharacter()) return;
  int ascii = key.Character();
  if (on_key_press) on_key_press(ascii);
  if (ascii <= 0 || ascii > 255) return;
  // The next name that begins with the character typed, as the list shows it, going round.
  const int count = ListCount();
  for (int step = 1; step <= count; ++step) {
    const int i = (std::max(ListIndex(), -1) + step) % count;
    const std::string shown = EntryText(i);
    if (!shown.empty() && UpperAscii(shown[0]) == UpperAscii(static_cast<char>(ascii))) {
      Highlight(i);
      HighlightMoved();
      return;
    }
  }
}

void FileListBox::MousePress(int row, int column, bool double_press) {
  const int i = EntryAtPress(row, column);
  if (i < 0) return;
  if (double_press && i == ListIndex()) {
    if (on_double_click) on_double_click();
    return;
  }
  Highlight(i);
  if (on_click) on_click();
}

// --- The directory list ---------------------------------------------------------------------

DirListBox::DirListBox(Form& form, const ControlTemplate& t) : FramedList(form, t) {
  const std::string start = form.desktop().OpeningDirectory();
  SetPath(t.content.empty() ? start : ResolvePath(start, t.content));
}

void DirListBox::SetPath(const std::string& path) {
  const std::string target = ResolvePath(path_.empty() ? "/" : path_, path);
  // A drive that cannot be read is a drive that is not ready.
  const bool drive = form_.desktop().IsDrive(target);
  if (!IsDirectory(target))
    throw PlatformError(drive ? error::kDiskNotReady : error::kPathNotFound, target);
  DirectoryEntries found;
  try {
    found = ReadDirectory(target);
  } catch (const PlatformError&) {
    if (drive) throw PlatformError(error::kDiskNotReady, target);
    throw;
  }
  std::vector<Entry> entries{{"/", 0}};
  for (std::size_t slash = target.find('/', 1); target != "/";
       slash = target.find('/', slash + 1)) {
    entries.push_back({target.substr(0, slash), static_cast<int>(entries.size())});
    if (slash == std::string::npos) break;
  }
  const int depth = static_cast<int>(entries.size());
  path_index_ = depth - 1;
  for (const std::string& name : found.directories)
    entries.push_back({JoinPath(target, name), depth});
  const bool changed = target != path_;
  path_ = target;
  entries_ = std::move(entries);
  ResetView();
  Highlight(path_index_);
  if (changed && on_change) on_change();
}

std::string DirListBox::EntryText(int i) const {
  const Entry& entry = entries_.at(static_cast<std::size_t>(i));
  const int room = std::max(Columns() - 2 - kNameRoom, 0);
  // Deeper than the room allows, the indents count from the entries in view, so that those
  // go on indenting one under the other however deep the directory is.
  const int first = std::clamp(TopEntry(), 0, std::max(ListCount() - 1, 0));
  const int last = std::min(first + VisibleRows(), ListCount()) - 1;
  int deepest = 0;
  for (int k = first; k <= last; ++k)
    deepest = std::max(deepest, entries_[static_cast<std::size_t>(k)].depth);
  const int shift = std::clamp(deepest - room, 0, entries_[static_cast<std::size_t>(first)].depth);
  const int indent = std::clamp(entry.depth - shift, 0, room);
  return std::string(static_cast<std::size_t>(indent), ' ') +
         Utf8ToCp437Shown(LastComponent(entry.path));
}

void DirListBox::HighlightMoved() {
  if (on_click) on_click();
}

void DirListBox::KeyDown(Key key) {
  if (MoveKey(key)) return;
  if (key == keys::kEnter && TakesEnter()) SetPath(List(ListIndex()));
}

void DirListBox::MousePress(int row, int column, bool double_press) {
  const int i = EntryAtPress(row, column);
  if (i < 0) return;
  if (double_press && i == ListIndex()) {
    SetPath(List(i));
    return;
  }
  Highlight(i);
  if (on_click) on_click();
}

// --- The drive list -------------------------------------------------------------------------

DriveListBox::DriveListBox(Form& form, const ControlTemplate& t)
    : Control(form, t),
      drive_(form.desktop().DriveOf(t.content.empty() ? form.desktop().OpeningDirectory()
                                                      : t.content)) {}

void DriveListBox::SetDrive(const std::string& path) { ChangeTo(form_.desktop().DriveOf(path)); }

void DriveListBox::ChangeTo(const std::string& drive) {
  if (drive == drive_) return;
  drive_ = drive;
  if (on_change) on_change();
}

std::vector<std::string> DriveListBox::Names() const {
  return ShortDriveNames(form_.desktop().Drives(), NameWidth());
}

std::string DriveListBox::DriveName() const {
  const auto& drives = form_.desktop().Drives();
  const auto at = std::find(drives.begin(), drives.end(), drive_);
  if (at == drives.end()) return ShortDriveNames({drive_}, NameWidth()).front();
  return Names()[static_cast<std::size_t>(at - drives.begin())];
}

int DriveListBox::DropRows() const {
  return std::min(static_cast<int>(form_.desktop().Drives().size()), kDropRows);
}

void DriveListBox::DropDown() {
  const auto& drives = form_.desktop().Drives();
  const auto at = std::find(drives.begin(), drives.end(), drive_);
  choice_ = at == drives.end() ? 0 : static_cast<int>(at - drives.begin());
  top_ = std::clamp(choice_ - DropRows() + 1, 0, choice_);
  dropped_ = true;
}

void DriveListBox::Choose(int i) {
  dropped_ = false;
  const auto& drives = form_.desktop().Drives();
  if (i < 0 || i >= static_cast<int>(drives.size())) return;
  // A drive chosen raises change even when it is the one shown: after a drive that could
  // not be read, choosing it again tries it again.
  drive_ = drives[static_cast<std::size_t>(i)];
  if (on_change) on_change();
}

void DriveListBox::Paint(const Painter& painter, bool focused) const {
  painter.Write(Row(), Column(), Fitted(DriveName(), NameWidth()),
                focused ? kFieldColours : kDropDownColours);
  painter.Write(Row(), Column() + Columns() - 1, Chars(1, 25), kWindowColours);
}

void DriveListBox::PaintOver(const Painter& painter) const {
  if (!dropped_) return;
  const std::vector<std::string> names = Names();
  for (int r = 0; r < DropRows(); ++r) {
    const int i = top_ + r;
    Colours colours = i == choice_ ? kHighlightColours : kDropDownColours;
    if (!painter.ShowsColours()) colours = MonochromeListColours(false, i == choice_, true);
    painter.Write(Row() + 1 + r, Column(), Fitted(names[static_cast<std::size_t>(i)], Columns()),
                  colours);
  }
}

void DriveListBox::KeyDown(Key key) {
  if (!dropped_) {
    if (key == keys::kDown || key == keys::kUp || key == Key::Char(' ') || key == keys::kF4)
      DropDown();
    return;
  }
  const int count = static_cast<int>(form_.desktop().Drives().size());
  if (key == keys::kEnter) {
    Choose(choice_);
  } else if (key == keys::kEsc) {
    dropped_ = false;
  } else if (key == keys::kUp || key == keys::kDown || key == keys::kHome || key == keys::kEnd ||
             key == keys::kPgUp || key == keys::kPgDn) {
    if (key == keys::kUp) --choice_;
    if (key == keys::kDown) ++choice_;
    if (key == keys::kPgUp) choice_ -= DropRows();
    if (key == keys::kPgDn) choice_ += DropRows();
    if (key == keys::kHome) choice_ = 0;
    if (key == keys::kEnd) choice_ = count - 1;
    choice_ = std::clamp(choice_, 0, count - 1);
    if (choice_ < top_) top_ = choice_;
    if (choice_ >= top_ + DropRows()) top_ = choice_ - DropRows() + 1;
  }
}

void DriveListBox::MousePress(int row, int column, bool /*double_press*/) {
  if (!dropped_) {
    DropDown();
    return;
  }
  const int r = row - Row() - 1;
  if (r >= 0 && r < DropRows() && column >= Column() && column < Column() + Columns()) {
    Choose(top_ + r);
  } else {
    dropped_ = false;
  }
}

}  // namespace reelbox::forms
