#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_event.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/look.hpp"

namespace reelbox::forms {

/// The kinds of control a window template can hold.
enum class ControlKind { kLabel, kTextBox, kFileList, kDirList, kDriveList, kCommandButton };

/// One control of a window template: its name, kind, place and size inside the frame (row
/// and column counted from 0 at the first row and column inside the frame), its place in the
/// tab order and its initial content (a caption, a text, a pattern, a directory or a drive;
/// empty for the current directory or drive).
struct ControlTemplate {
  std::string name;
  ControlKind kind;
  int row;
  int column;
  int rows;
  int columns;
  int tab_order;
  std::string content;
};

/// A window template: caption, size with the frame, controls, and the names of the default
/// button (clicked by Enter) and the cancel button (clicked by Esc).
struct FormTemplate {
  std::string caption;
  int rows;
  int columns;
  std::vector<ControlTemplate> controls;
  std::string default_button;
  std::string cancel_button;
};

/// Writes on page 1 in cells counted from 0 at the first row and column inside a window's
/// frame; whatever falls outside the screen is left out.
class Painter {
 public:
  Painter(Console& console, int first_row, int first_column)
      : console_(console), first_row_(first_row), first_column_(first_column) {}
  /// Writes `text` at (`row`, `column`) in the colours given.
  void Write(int row, int column, std::string_view text, Colours colours) const;
  /// Writes `count` copies of character `code`.
  void Fill(int row, int column, int count, int code, Colours colours) const;
  /// The screen row and column (1-based) of a cell.
  int ScreenRow(int row) const { return first_row_ + row; }
  int ScreenColumn(int column) const { return first_column_ + column; }
  /// Whether the terminal shows colours.
  bool ShowsColours() const { return console_.ShowsColours(); }

 private:
  Console& console_;
  int first_row_;
  int first_column_;
};

/// `text` cut or padded with blanks to `width` characters.
std::string Fitted(std::string_view text, int width);

class Form;

/// A control of a window. Positions are counted inside the window's frame.
class Control {
 public:
  Control(Form& form, const ControlTemplate& t);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int TabIndex() const { return tab_index_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// Whether the cell (row, column) lies within the control.
  bool Contains(int row, int column) const {
    return row >= row_ && row < row_ + rows_ && column >= column_ && column < column_ + columns_;
  }

  /// Whether the control takes the focus (from Tab, Shift-Tab or a click).
  virtual bool CanFocus() const { return false; }
  /// Draws the control.
  virtual void Paint(const Painter& painter, bool focused) const = 0;
  /// Draws what the control shows above the other controls (a list dropped down).
  virtual void PaintOver(const Painter& /*painter*/) const {}
  /// A key for the focused control.
  virtual void KeyDown(Key /*key*/) {}
  /// Whether the focused control takes Enter (or Esc) itself instead of the window's default
  /// (or cancel) button.
  virtual bool TakesEnter() const { return false; }
  virtual bool TakesEscape() const { return false; }
  /// Whether the control takes every press of the left button, wherever it is (a list
  /// dropped down).
  virtual bool CapturesPointer() const { return false; }
  /// The left button went down at (row, column); `double_press` when it is the second press
  /// on the same row of the control within the double-click time.
  virtual void MousePress(int /*row*/, int /*column*/, bool /*double_press*/) {}
  /// The left button, pressed on this control, moved to (row, column) or was released there.
  virtual void MouseDrag(int /*row*/, int /*column*/) {}
  virtual void MouseRelease(int /*row*/, int /*column*/) {}
  /// The focus came (`by_keyboard` for Tab, Shift-Tab and the window's opening) or went.
  virtual void FocusEntered(bool /*by_keyboard*/) {}
  virtual void FocusLeft() {}
  /// Where the text cursor stands while the control has the focus, if it shows one.
  virtual std::optional<std::pair<int, int>> CursorCell() const { return std::nullopt; }

 protected:
  Form& form_;

 private:
  std::string name_;
  int tab_index_;
  int row_;
  int column_;
  int rows_;
  int columns_;
};

class CommandButton;

/// A framed window loaded from its template, shown modally over the desktop. Its event
/// handlers run one at a time inside the modal show, which returns once the window is
/// hidden or unloaded.
class Form {
 public:
  /// Two presses on the same place within this time are a double-click.
  static constexpr std::chrono::milliseconds kDoubleClickTime{500};

  /// Loads the window afresh from its template.
  Form(Desktop& desktop, const FormTemplate& t);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  /// The load event: runs when the window is first shown, before it appears.
  std::function<void()> on_load;

  /// The control named `name`, of its kind.
  template <class T>
  T& Get(std::string_view name) {
    for (const auto& control : controls_) {
      if (control->Name() == name) {
        if (auto* typed = dynamic_cast<T*>(control.get())) return *typed;
      }
    }
    throw std::logic_error("no such control: " + std::string(name));
  }

  /// Placement by the left column and the top row of the frame, screen cells counted from 0.
  void SetLeft(int left) { left_ = left; }
  void SetTop(int top) { top_ = top; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// The screen's rows and columns.
  int ScreenRows() const { return desktop_.ScreenRows(); }
  int ScreenColumns() const { return desktop_.ScreenColumns(); }
  const std::string& Caption() const { return caption_; }

  /// Shows the window modally: loads it (the load event) when not loaded yet, then serves the
  /// keyboard and the pointer until a handler hides or unloads it.
  void Show();
  /// Ends the modal show; the window keeps its controls.
  void Hide() { visible_ = false; }
  /// Ends the modal show for good.
  void Unload() {
    visible_ = false;
    unloaded_ = true;
  }
  bool Visible() const { return visible_; }
  bool Unloaded() const { return unloaded_; }

  /// The control with the focus, if any.
  Control* Focused() const { return focus_; }
  /// Gives the focus to a control that takes it.
  void SetFocus(Control& control, bool by_keyboard = true);

  /// Draws the window (shadow, frame, caption and controls); the desktop calls it.
  void Paint() const;
  /// The cursor cell on the screen (1-based) of the focused control, if it shows one.
  std::optional<std::pair<int, int>> ScreenCursor() const;

  Desktop& desktop() { return desktop_; }
  Console& console() { return desktop_.console(); }

 private:
  int InnerRow() const { return top_ + 2; }      // screen row of inside row 0
  int InnerColumn() const { return left_ + 2; }  // screen column of inside column 0
  std::vector<Control*> TabOrder() const;
  void MoveFocus(int step);
  void ServeInput();
  void Dispatch(const std::function<void()>& action);
  void OnKey(Key key);
  void OnPress(int row, int column);
  void OnRelease(int row, int column);
  void OnDrag(int row, int column);

  Desktop& desktop_;
  std::string caption_;
  int rows_;
  int columns_;
  int left_ = 0;
  int top_ = 0;
  std::vector<std::unique_ptr<Control>> controls_;
  CommandButton* default_button_ = nullptr;
  CommandButton* cancel_button_ = nullptr;
  Control* focus_ = nullptr;
  Control* pressed_ = nullptr;  // where the left button went down
  bool loaded_ = false;
  bool visible_ = false;
  bool unloaded_ = false;

  struct LastPress {
    Control* control = nullptr;
    int row = 0;
    std::chrono::nanoseconds at{};
  } last_press_;
};

}  // namespace reelbox::forms
