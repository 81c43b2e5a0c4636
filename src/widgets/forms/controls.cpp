#include "widgets/forms/controls.hpp"

#include <algorithm>
#include <chrono>

#include "text/text.hpp"

namespace reelbox::forms {
namespace {

// How long a button pressed from the keyboard is shown pushed in.
constexpr std::chrono::milliseconds kPressPause{100};

void PaintFrame(const Painter& painter, int row, int column, int rows, int columns,
                bool double_line, Colours colours) {
  const int h = double_line ? 205 : 196, v = double_line ? 186 : 179;
  painter.Write(
      row, column,
      Chars(1, double_line ? 201 : 218) + Chars(columns - 2, h) + Chars(1, double_line ? 187 : 191),
      colours);
  for (int r = row + 1; r < row + rows - 1; ++r) {
    painter.Write(r, column, Chars(1, v), colours);
    painter.Write(r, column + columns - 1, Chars(1, v), colours);
  }
  painter.Write(
      row + rows - 1, column,
      Chars(1, double_line ? 200 : 192) + Chars(columns - 2, h) + Chars(1, double_line ? 188 : 217),
      colours);
}

}  // namespace

void Label::Paint(const Painter& painter, bool /*focused*/) const {
  painter.Write(Row(), Column(), Fitted(caption_, Columns()), kWindowColours);
}

// --- Text box ---------------------------------------------------------------------------

void TextBox::SetText(const std::string& text) {
  all_selected_ = true;
  // Shown from its first character, whatever was scrolled into view before; the cursor
  // stands after it where it fits.
  const bool different = text != text_;
  text_ = text;
  caret_ = text_.size();
  scroll_ = 0;
  if (different && on_change) on_change();
}

void TextBox::Changed(std::string text, std::size_t caret) {
  const bool different = text != text_;
  text_ = std::move(text);
  caret_ = caret;
  KeepCaretInView();
  if (different && on_change) on_change();
}

void TextBox::KeepCaretInView() {
  const auto width = static_cast<std::size_t>(std::max(FieldWidth(), 1));
  if (caret_ < scroll_) scroll_ = caret_;
  if (caret_ >= scroll_ + width) scroll_ = caret_ - width + 1;
}

void TextBox::KeyDown(Key key) {
  if (key.IsCharacter()) {
    int ascii = key.Character();
    if (on_key_press) on_key_press(ascii);
    if (ascii <= 0 || ascii > 255) return;
    std::string text = all_selected_ ? std::string() : text_;
    const std::size_t at = all_selected_ ? 0 : caret_;
    all_selected_ = false;
    text.insert(at, 1, static_cast<char>(ascii));
    Changed(std::move(text), at + 1);
    return;
  }
  const bool selected = all_selected_;
  all_selected_ = false;
  if (key == keys::kBackspace || key == keys::kDel) {
    if (selected) {
      Changed(std::string(), 0);
    } else if (key == keys::kBackspace && caret_ > 0) {
      std::string text = text_;
      text.erase(caret_ - 1, 1);
      Changed(std::move(text), caret_ - 1);
    } else if (key == keys::kDel && caret_ < text_.size()) {
      std::string text = text_;
      text.erase(caret_, 1);
      Changed(std::move(text), caret_);
    }
    return;
  }
  if (key == keys::kLeft) caret_ = selected ? 0 : (caret_ > 0 ? caret_ - 1 : 0);
  if (key == keys::kRight) caret_ = selected ? text_.size() : std::min(caret_ + 1, text_.size());
  if (key == keys::kHome) caret_ = 0;
  if (key == keys::kEnd) caret_ = text_.size();
  KeepCaretInView();
}

void TextBox::MousePress(int row, int column, bool double_press) {
  all_selected_ = double_press;
  if (row == FieldRow() && column >= FieldColumn() && column < FieldColumn() + FieldWidth()) {
    caret_ = std::min(scroll_ + static_cast<std::size_t>(column - FieldColumn()), text_.size());
  }
  KeepCaretInView();
}

void TextBox::FocusEntered(bool by_keyboard) {
  if (!by_keyboard) return;
  all_selected_ = true;
  caret_ = text_.size();
  KeepCaretInView();
}

void TextBox::Paint(const Painter& painter, bool focused) const {
  if (Rows() >= 3) PaintFrame(painter, Row(), Column(), Rows(), Columns(), false, kWindowColours);
  const int width = FieldWidth();
  const std::string shown =
      scroll_ < text_.size() ? text_.substr(scroll_, static_cast<std::size_t>(width)) : "";
  painter.Write(FieldRow(), FieldColumn(), Fitted(shown, width), kFieldColours);
  if (focused && all_selected_ && !shown.empty()) {
    painter.Write(FieldRow(), FieldColumn(), shown, kSelectedTextColours);
  }
}

std::optional<std::pair<int, int>> TextBox::CursorCell() const {
  const int at = static_cast<int>(caret_ - scroll_);
  return std::make_pair(FieldRow(), FieldColumn() + std::min(at, std::max(FieldWidth() - 1, 0)));
}

// --- Push button --------------------------------------------------------------------------

void CommandButton::Paint(const Painter& painter, bool focused) const {
  const Colours frame = pushed_ ? kPushedButtonColours : kWindowColours;
  const Colours face = pushed_   ? kPushedButtonColours
                       : focused ? kFocusedButtonColours
                                 : kWindowColours;
  const int inner = Rows() >= 3 ? Columns() - 2 : Columns();
  const int pad = std::max(0, (inner - static_cast<int>(caption_.size())) / 2);
  const std::string text =
      Fitted(std::string(static_cast<std::size_t>(pad), ' ') + caption_, inner);
  if (Rows() >= 3) {
    PaintFrame(painter, Row(), Column(), Rows(), Columns(), default_, frame);
    painter.Write(Row() + Rows() / 2, Column() + 1, text, face);
  } else {
    painter.Write(Row(), Column(), text, face);
  }
}

void CommandButton::Press() {
  pushed_ = true;
  form_.desktop().Draw();
  form_.console().Delay(kPressPause);
  pushed_ = false;
  form_.desktop().MarkChanged();
  Click();
}

void CommandButton::Click() {
  if (on_click) on_click();
}

void CommandButton::KeyDown(Key key) {
  if (key == Key::Char(' ')) Press();
}

void CommandButton::MousePress(int /*row*/, int /*column*/, bool /*double_press*/) {
  pushed_ = true;
}

void CommandButton::MouseDrag(int row, int column) { pushed_ = Contains(row, column); }

void CommandButton::MouseRelease(int row, int column) {
  pushed_ = false;
  if (Contains(row, column)) Click();
}

}  // namespace reelbox::forms
