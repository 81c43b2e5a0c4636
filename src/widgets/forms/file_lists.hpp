#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "widgets/forms/form.hpp"

namespace reelbox::forms {

/// The scrolling part shared by the framed lists: the entries shown, the highlighted one,
/// the keys that move through them, and a scroll bar on the right-hand frame.
class FramedList : public Control {
 public:
  FramedList(Form& form, const ControlTemplate& t) : Control(form, t) {}

  bool CanFocus() const override { return true; }
  void Paint(const Painter& painter, bool focused) const override;

 protected:
  /// The number of entries and the text shown for entry `i`.
  virtual int EntryCount() const = 0;
  virtual std::string EntryText(int i) const = 0;
  /// The entry shown in the colours of the list's own place (the directory it is in).
  virtual int MarkedEntry() const { return -1; }
  /// The highlighted entry (-1 for none).
  int Highlighted() const { return highlighted_; }
  /// Highlights entry `i` (kept within the entries) and scrolls it into view.
  void Highlight(int i);
  /// Moves the highlight for Up, Down, PgUp, PgDn, Home and End; true when the key was one
  /// of them.
  bool MoveKey(Key key);
  /// The entry on a row of the control, or -1; scroll bar presses scroll and give -1.
  int EntryAtPress(int row, int column);
  /// Starts again at the top with nothing highlighted.
  void ResetView() {
    highlighted_ = -1;
    top_ = 0;
  }
  /// Called when a key or the scroll bar moved the highlight.
  virtual void HighlightMoved() {}
  /// The entry on the first row in view, and how many rows show entries.
  int TopEntry() const { return top_; }
  int VisibleRows() const { return Rows() - 2; }

 private:
  int highlighted_ = -1;
  int top_ = 0;
};

/// The file list: the files of a directory whose names match a pattern, sorted, and a
/// selected name. A click selects a file and raises click; a second press on it raises
/// double-click; a typed character raises key press and then moves to the next name that
/// begins with it. Moving with the keys selects and raises click. The names are the bytes
/// the directory holds, shown as their UTF-8 characters in code page 437.
class FileListBox : public FramedList {
 public:
  /// Initial content: the pattern ("*.*" when empty); the directory is the current one.
  FileListBox(Form& form, const ControlTemplate& t);

  std::function<void()> on_click;
  std::function<void()> on_double_click;
  std::function<void(int& KeyAscii)> on_key_press;

  const std::string& Path() const { return path_; }
  /// Shows the files of another directory (relative to the list's); error 76 when it is not
  /// one.
  void SetPath(const std::string& path);
  const std::string& Pattern() const { return pattern_; }
  /// Shows the files matching another pattern.
  void SetPattern(const std::string& pattern);
  /// The selected name; empty when none is selected.
  std::string FileName() const;
  /// Sets the selected name from a text read relative to the list's directory (a trailing
  /// separator left aside unless the text is the root). A directory becomes the list's
  /// directory. Otherwise the part before the last separator must be a directory (else error
  /// 76), which becomes the list's directory, and the rest becomes the pattern; when that
  /// rest holds no wildcard and a file matches it, that file is selected and double-click is
  /// raised.
  void SetFileName(const std::string& text);
  int ListCount() const { return static_cast<int>(names_.size()); }
  const std::string& List(int i) const { return names_.at(static_cast<std::size_t>(i)); }
  /// The index of the selected name, -1 for none.
  int ListIndex() const { return Highlighted(); }

  void KeyDown(Key key) override;
  void MousePress(int row, int column, bool double_press) override;
  std::optional<std::pair<int, int>> CursorCell() const override;

 protected:
  int EntryCount() const override { return ListCount(); }
  std::string EntryText(int i) const override;
  void HighlightMoved() override;

 private:
  /// Shows the files of `path` that match `pattern`; a directory that cannot be read leaves
  /// the list as it was.
  void Read(const std::string& path, const std::string& pattern);

  std::string path_;
  std::string pattern_;
  std::vector<std::string> names_;
};

/// The directory list: the directories above a directory, the directory itself and those
/// below it, each on its own row, with a highlighted entry. A click highlights and raises
/// click; a double-click, or Enter on an entry other than the list's directory, opens the
/// entry (which changes the directory).
class DirListBox : public FramedList {
 public:
  /// Initial content: the directory (the current one when empty).
  DirListBox(Form& form, const ControlTemplate& t);

  std::function<void()> on_click;
  /// Raised when the directory changes, before the change completes.
  std::function<void()> on_change;

  const std::string& Path() const { return path_; }
  /// Moves to another directory (relative to the list's): error 76 when it is not one, 71
  /// when it is a drive that cannot be read; raises change when it differs from the last.
  void SetPath(const std::string& path);
  int ListCount() const { return static_cast<int>(entries_.size()); }
  /// The full path of entry `i`: the root first, down to the list's directory, then the
  /// directories below it.
  const std::string& List(int i) const { return entries_.at(static_cast<std::size_t>(i)).path; }
  /// The index of the highlighted entry.
  int ListIndex() const { return Highlighted(); }
  /// The index of the list's directory among the entries.
  int PathIndex() const { return path_index_; }

  void KeyDown(Key key) override;
  bool TakesEnter() const override { return Highlighted() >= 0 && Highlighted() != path_index_; }
  void MousePress(int row, int column, bool double_press) override;

 protected:
  int EntryCount() const override { return ListCount(); }
  std::string EntryText(int i) const override;
  int MarkedEntry() const override { return path_index_; }
  void HighlightMoved() override;

 private:
  struct Entry {
    std::string path;
    int depth;
  };

  std::string path_;
  std::vector<Entry> entries_;
  int path_index_ = 0;
};

/// The drive list: one line showing the drive, which drops down the list of drives on a
/// click, Space, Up, Down or F4; Enter or a click chooses (and raises change, even for the
/// drive shown), Esc closes the list again. The drives are shown by their `ShortDriveNames`.
class DriveListBox : public Control {
 public:
  /// Initial content: the drive (the one of the current directory when empty).
  DriveListBox(Form& form, const ControlTemplate& t);

  /// Raised when the drive changes, before the change completes.
  std::function<void()> on_change;

  const std::string& Drive() const { return drive_; }
  /// Sets the drive to the one that holds `path`; raises change when it differs.
  void SetDrive(const std::string& path);
  bool DroppedDown() const { return dropped_; }

  bool CanFocus() const override { return true; }
  void Paint(const Painter& painter, bool focused) const override;
  void PaintOver(const Painter& painter) const override;
  void KeyDown(Key key) override;
  bool TakesEnter() const override { return dropped_; }
  bool TakesEscape() const override { return dropped_; }
  bool CapturesPointer() const override { return dropped_; }
  void MousePress(int row, int column, bool double_press) override;
  void FocusLeft() override { dropped_ = false; }

 private:
  static constexpr int kDropRows = 8;
  int DropRows() const;
  int NameWidth() const { return Columns() - 1; }
  std::vector<std::string> Names() const;
  std::string DriveName() const;
  void DropDown();
  void Choose(int i);
  void ChangeTo(const std::string& drive);

  std::string drive_;
  bool dropped_ = false;
  int choice_ = 0;  // the highlighted drive of the list dropped down
  int top_ = 0;
};

}  // namespace reelbox::forms
