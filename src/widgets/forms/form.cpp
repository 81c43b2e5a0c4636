#include "widgets/forms/form.hpp"

#include <algorithm>

#include "console/platform_error.hpp"
#include "text/text.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/file_lists.hpp"

namespace reelbox::forms {
namespace {

std::unique_ptr<Control> MakeControl(Form& form, const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::kLabel: return std::make_unique<Label>(form, t);
    case ControlKind::kTextBox: return std::make_unique<TextBox>(form, t);
    case ControlKind::kFileList: return std::make_unique<FileListBox>(form, t);
    case ControlKind::kDirList: return std::make_unique<DirListBox>(form, t);
    case ControlKind::kDriveList: return std::make_unique<DriveListBox>(form, t);
    case ControlKind::kCommandButton: return std::make_unique<CommandButton>(form, t);
  }
  throw std::logic_error("unknown control kind");
}

}  // namespace

void Painter::Write(int row, int column, std::string_view text, Colours colours) const {
  const int screen_row = first_row_ + row;
  if (screen_row < 1 || screen_row > kScreenRows) return;
  int screen_column = first_column_ + column;
  if (screen_column < 1) {
    const auto cut = static_cast<std::size_t>(1 - screen_column);
    if (cut >= text.size()) return;
    text.remove_prefix(cut);
    screen_column = 1;
  }
  if (screen_column > kScreenColumns || text.empty()) return;
  text = text.substr(0, static_cast<std::size_t>(kScreenColumns - screen_column + 1));
  console_.SetColour(colours.fore, colours.back);
  console_.WriteAt(screen_row, screen_column, text);
}

void Painter::Fill(int row, int column, int count, int code, Colours colours) const {
  Write(row, column, Chars(count, code), colours);
}

std::string Fitted(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  out.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return out;
}

Control::Control(Form& form, const ControlTemplate& t)
    : form_(form),
      name_(t.name),
      tab_index_(t.tab_order),
      row_(t.row),
      column_(t.column),
      rows_(t.rows),
      columns_(t.columns) {}

Form::Form(Desktop& desktop, const FormTemplate& t)
    : desktop_(desktop), caption_(t.caption), rows_(t.rows), columns_(t.columns) {
  for (const ControlTemplate& ct : t.controls) controls_.push_back(MakeControl(*this, ct));
  if (!t.default_button.empty()) {
    default_button_ = &Get<CommandButton>(t.default_button);
    default_button_->SetDefault(true);
  }
  if (!t.cancel_button.empty()) cancel_button_ = &Get<CommandButton>(t.cancel_button);
}

Form::~Form() = default;

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order;
  for (const auto& control : controls_) {
    if (control->CanFocus()) order.push_back(control.get());
  }
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    return a->TabIndex() < b->TabIndex();
  });
  return order;
}

void Form::SetFocus(Control& control, bool by_keyboard) {
  if (!control.CanFocus() || focus_ == &control) return;
  Control* previous = focus_;
  focus_ = &control;
  if (previous != nullptr) previous->FocusLeft();
  control.FocusEntered(by_keyboard);
}

void Form::MoveFocus(int step) {
  const std::vector<Control*> order = TabOrder();
  if (order.empty()) return;
  const auto n = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), focus_);
  const int index = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
  SetFocus(*order[static_cast<std::size_t>(((index + step) % n + n) % n)]);
}

void Form::Show() {
  if (unloaded_) return;
  if (!loaded_) {
    loaded_ = true;
    if (on_load) on_load();
    if (unloaded_) return;
  }
  visible_ = true;
  if (focus_ == nullptr) {
    const std::vector<Control*> order = TabOrder();
    if (!order.empty()) SetFocus(*order.front());
  }
  desktop_.Open(*this);
  struct Closing {
    Desktop& desktop;
    Form& form;
    ~Closing() { desktop.Close(form); }
  } closing{desktop_, *this};
  desktop_.MarkChanged();
  while (visible_ && !unloaded_) {
    desktop_.DrawIfChanged();
    ServeInput();
    if (visible_ && !unloaded_) console().AwaitInput();
  }
}

void Form::ServeInput() {
  Console& con = console();
  con.MouseShow();
  const PointerStatus pointer = con.MouseStatus();
  const Desktop::PointerChange change = desktop_.NotePointer(pointer);
  const int row = pointer.row;
  const int column = pointer.column;
  const bool down = pointer.left;
  if (change.pressed) {
    Dispatch([&] { OnPress(row, column); });
  } else if (change.released) {
    Dispatch([&] { OnRelease(row, column); });
  } else if (down && change.moved) {
    Dispatch([&] { OnDrag(row, column); });
  }
  // Keys wait while a button is held, and go to no window that a click has just closed.
  if (down || pointer.right || !visible_ || unloaded_) return;
  const std::optional<Key> key = con.PollKey();
  if (key) Dispatch([&] { OnKey(*key); });
}

void Form::Dispatch(const std::function<void()>& action) {
  desktop_.MarkChanged();
  try {
    action();
  } catch (const PlatformError&) {
    // A file error that no handler traps ends that event with a beep; the window goes on.
    console().Beep();
  }
  desktop_.MarkChanged();
}

void Form::OnKey(Key key) {
  if (key == keys::kTab || key == keys::kShiftTab) {
    MoveFocus(key == keys::kTab ? 1 : -1);
    return;
  }
  if (key == keys::kEnter && !(focus_ != nullptr && focus_->TakesEnter())) {
    if (auto* button = dynamic_cast<CommandButton*>(focus_)) {
      button->Press();
    } else if (default_button_ != nullptr) {
      default_button_->Press();
    }
    return;
  }
  if (key == keys::kEsc && !(focus_ != nullptr && focus_->TakesEscape())) {
    if (cancel_button_ != nullptr) cancel_button_->Press();
    return;
  }
  if (focus_ != nullptr) focus_->KeyDown(key);
}

void Form::OnPress(int row, int column) {
  const int r = row - InnerRow();
  const int c = column - InnerColumn();
  for (const auto& control : controls_) {
    if (control->CapturesPointer()) {
      control->MousePress(r, c, false);
      return;
    }
  }
  Control* hit = nullptr;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if ((*it)->Contains(r, c)) {
      hit = it->get();
      break;
    }
  }
  const auto now = console().Now();
  const bool double_press = hit != nullptr && hit == last_press_.control && r == last_press_.row &&
                            now - last_press_.at <= kDoubleClickTime;
  // A third press starts a new pair.
  last_press_ = double_press ? LastPress{} : LastPress{hit, r, now};
  pressed_ = hit;
  if (hit == nullptr) return;
  SetFocus(*hit, false);
  hit->MousePress(r, c, double_press);
}

void Form::OnRelease(int row, int column) {
  Control* control = pressed_;
  pressed_ = nullptr;
  if (control != nullptr) control->MouseRelease(row - InnerRow(), column - InnerColumn());
}

void Form::OnDrag(int row, int column) {
  if (pressed_ != nullptr) pressed_->MouseDrag(row - InnerRow(), column - InnerColumn());
}

void Form::Paint() const {
  Console& con = desktop_.console();
  const Painter frame(con, top_ + 1, left_ + 1);
  // The shadow, two columns to the right and one row below.
  for (int row = 1; row <= rows_; ++row) frame.Fill(row, columns_, 2, 219, kShadowColours);
  frame.Fill(rows_, 2, columns_, 219, kShadowColours);

  frame.Write(0, 0, Chars(1, 201) + Chars(columns_ - 2, 205) + Chars(1, 187), kTitleColours);
  if (!caption_.empty()) {
    const std::string title = " " + caption_ + " ";
    frame.Write(0, std::max(1, (columns_ - static_cast<int>(title.size())) / 2), title,
                kTitleColours);
  }
  for (int row = 1; row < rows_ - 1; ++row) {
    frame.Write(row, 0, Chars(1, 186) + Chars(columns_ - 2, ' ') + Chars(1, 186), kWindowColours);
  }
  frame.Write(rows_ - 1, 0, Chars(1, 200) + Chars(columns_ - 2, 205) + Chars(1, 188),
              kWindowColours);

  const Painter inside(con, InnerRow(), InnerColumn());
  for (const auto& control : controls_) control->Paint(inside, control.get() == focus_);
  for (const auto& control : controls_) control->PaintOver(inside);
}

std::optional<std::pair<int, int>> Form::ScreenCursor() const {
  if (focus_ == nullptr) return std::nullopt;
  const auto cell = focus_->CursorCell();
  if (!cell) return std::nullopt;
  const int row = InnerRow() + cell->first;
  const int column = InnerColumn() + cell->second;
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return std::nullopt;
  return std::make_pair(row, column);
}

}  // namespace reelbox::forms
