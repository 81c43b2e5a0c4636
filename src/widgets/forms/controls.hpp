#pragma once

#include <functional>
#include <string>

#include "widgets/forms/form.hpp"

namespace reelbox::forms {

/// A caption on the window.
class Label : public Control {
 public:
  Label(Form& form, const ControlTemplate& t) : Control(form, t), caption_(t.content) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  void Paint(const Painter& painter, bool focused) const override;

 private:
  std::string caption_;
};

/// A one-line text box, framed when it is three rows high. Typing inserts at the cursor;
/// Backspace, Del, Left, Right, Home and End edit and move. A text set by the program or
/// entered with Tab is selected whole, so that typing replaces it.
class TextBox : public Control {
 public:
  TextBox(Form& form, const ControlTemplate& t)
      : Control(form, t), text_(t.content), caret_(text_.size()) {}

  /// Raised whenever the text changes, by typing or by `SetText`.
  std::function<void()> on_change;
  /// Raised with each typed character before the box takes it; the handler may replace the
  /// character, or set it to 0 to drop it.
  std::function<void(int& KeyAscii)> on_key_press;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);

  bool CanFocus() const override { return true; }
  void Paint(const Painter& painter, bool focused) const override;
  void KeyDown(Key key) override;
  void MousePress(int row, int column, bool double_press) override;
  void FocusEntered(bool by_keyboard) override;
  std::optional<std::pair<int, int>> CursorCell() const override;

 private:
  int FieldRow() const { return Row() + (Rows() >= 3 ? 1 : 0); }
  int FieldColumn() const { return Column() + (Rows() >= 3 ? 1 : 0); }
  int FieldWidth() const { return Columns() - (Rows() >= 3 ? 2 : 0); }
  void Changed(std::string text, std::size_t caret);
  void KeepCaretInView();

  std::string text_;
  std::size_t caret_;
  std::size_t scroll_ = 0;  // the first character shown
  bool all_selected_ = false;
};

/// A framed push button; the window's default button has a double frame.
class CommandButton : public Control {
 public:
  CommandButton(Form& form, const ControlTemplate& t) : Control(form, t), caption_(t.content) {}

  std::function<void()> on_click;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  /// The button as pressed from the keyboard: shown pushed in for a moment, then clicked.
  void Press();
  /// Marks the window's default button.
  void SetDefault(bool is_default) { default_ = is_default; }

  bool CanFocus() const override { return true; }
  void Paint(const Painter& painter, bool focused) const override;
  void KeyDown(Key key) override;
  void MousePress(int row, int column, bool double_press) override;
  void MouseDrag(int row, int column) override;
  void MouseRelease(int row, int column) override;

 private:
  void Click();

  std::string caption_;
  bool default_ = false;
  bool pushed_ = false;
};

}  // namespace reelbox::forms
