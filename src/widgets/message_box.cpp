#include "widgets/message_box.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

// A button pressed from the keyboard stays pushed in this long, so that the press is seen:
// no longer than the time between two keys of a held key (auto-repeat sends some 30 a
// second), and not at all when the next key has come already, so that a held key stops
// as soon as it is let go.
constexpr std::chrono::milliseconds kPressPause{30};

// The widest line that, centred, stays inside the frame of columns 20 and 60.
constexpr std::size_t kBoxTextWidth = 38;

// Raised and pushed-in looks of the message box's buttons.
constexpr int kRaisedFace = 8, kRaisedText = 7, kRaisedShadow = 8;
constexpr int kPushedFace = 7, kPushedText = 14, kPushedShadow = 0;

struct BoxButton {
  int column;
  const char* caption;
};
constexpr BoxButton kYes{30, "[Y]es"};
constexpr BoxButton kNo{43, "[N]o"};
constexpr BoxButton kOk{37, "OK?"};

/// The answer a key gives: Y and Enter yes, N no (either case); nothing for other keys.
std::optional<Answer> AnswerOf(std::optional<Key> key) {
  if (!key) return std::nullopt;
  if (*key == keys::kEnter) return Answer::kYes;
  if (!key->IsCharacter()) return std::nullopt;
  const char letter = UpperAscii(static_cast<char>(key->Character()));
  if (letter == 'Y') return Answer::kYes;
  if (letter == 'N') return Answer::kNo;
  return std::nullopt;
}

/// How many cells the face of a button with `caption` takes: the caption and a blank and a
/// triangle either side.
int FaceWidth(const std::string& caption) { return static_cast<int>(caption.size()) + 4; }

}  // namespace

bool OnButton(const ButtonLook& look, int row, int column) {
  return row == look.row && column >= look.column && column < look.column + FaceWidth(look.caption);
}

void PushButton(Console& con, const ButtonLook& look) {
  const int width = FaceWidth(look.caption);
  const std::string face = Chars(1, 17) + " " + look.caption + " " + Chars(1, 16);
  if (!look.pressed) {
    con.SetColour(look.shadow_colour, look.surface_colour);
    con.WriteAt(look.row + 1, look.column + 1, Chars(width, 223));
    con.WriteAt(look.row, look.column + width, Chars(1, 220));
    con.SetColour(look.face_colour);
    con.WriteAt(look.row, look.column, Chars(width, 219));
    con.SetColour(look.text_colour, look.face_colour);
    con.WriteAt(look.row, look.column, face);
    return;
  }
  con.SetColour(look.surface_colour);
  con.WriteAt(look.row, look.column, Chars(width + 1, 219));
  con.WriteAt(look.row + 1, look.column + 1, Chars(width, 219));
  con.SetColour(look.face_colour);
  con.WriteAt(look.row, look.column + 1, Chars(width, 219));
  con.SetColour(look.text_colour, look.face_colour);
  con.WriteAt(look.row, look.column + 1, face);
  if (look.wait_release) {
    while (con.MouseStatus().left) con.AwaitInput();
  } else {
    con.DelayUnlessKeyWaiting(kPressPause);
  }
}

namespace {

// The box: its frame, its shadow and its lines, in the colours the options give.
void DrawBox(Console& con, const MessageBoxOptions& options) {
  const int top = options.top;
  const int bottom = options.bottom;
  con.SetColour(options.fore, options.back);
  for (int row = top; row <= bottom; ++row) {
    con.WriteAt(row, 20, Chars(40, 0));
    con.WriteAt(row, 20, Chars(1, 179));
    con.WriteAt(row, 60, Chars(1, 179));
  }
  con.WriteAt(top - 1, 20, Chars(1, 218) + Chars(39, 196) + Chars(1, 191));
  con.WriteAt(bottom + 1, 20, Chars(1, 192) + Chars(39, 196) + Chars(1, 217));
  if (options.shadow) {
    con.SetColour(options.shadow_colour);
    for (int row = top; row <= bottom + 2; ++row) con.WriteAt(row, 61, Chars(2, 219));
    con.WriteAt(bottom + 2, 22, Chars(40, 219));
  }
  con.SetColour(options.fore, options.back);
  for (int k = 1; k <= 10; ++k) {
    const std::string& line = options.lines[static_cast<std::size_t>(k)];
    con.WriteAt(top + k - 1, CentreColumn(line.size()), line);
  }
}

/// The box's buttons on its last row, raised or pushed in.
class BoxButtons {
 public:
  BoxButtons(Console& con, const MessageBoxOptions& options) : con_(con), options_(options) {}

  void DrawRaised(const BoxButton& button) const { PushButton(con_, Look(button, false)); }
  /// Whether the pointer is on `button`.
  bool Hit(const BoxButton& button, const PointerStatus& pointer) const {
    return OnButton(Look(button, false), pointer.row, pointer.column);
  }
  /// The press of a button: pushed in (until the left button is up, or for a moment), then
  /// raised again.
  void Press(const BoxButton& button, bool wait_release) const {
    ButtonLook pushed = Look(button, true);
    pushed.wait_release = wait_release;
    PushButton(con_, pushed);
    DrawRaised(button);
  }

 private:
  ButtonLook Look(const BoxButton& button, bool pushed) const {
    return ButtonLook{.row = options_.bottom,
                      .column = button.column,
                      .caption = button.caption,
                      .surface_colour = options_.back,
                      .face_colour = pushed ? kPushedFace : kRaisedFace,
                      .text_colour = pushed ? kPushedText : kRaisedText,
                      .shadow_colour = pushed ? kPushedShadow : kRaisedShadow,
                      .pressed = pushed};
  }

  Console& con_;
  const MessageBoxOptions& options_;
};

// Waits for the answer: a press of a button on the box's last row `bottom` (from then on only
// a button answers, and keys are no longer read), or a key; a key's button is then shown
// pressed for a moment.
Answer AwaitAnswer(Console& con, const BoxButtons& buttons, bool yes_no, int bottom) {
  std::optional<Answer> answer;
  bool pressed_on_buttons = false;
  for (;;) {
    con.MouseShow();
    const PointerStatus pointer = con.MouseStatus();
    if (pointer.left && pointer.row == bottom) {
      pressed_on_buttons = true;
      if (yes_no) {
        if (buttons.Hit(kYes, pointer)) {
          buttons.Press(kYes, true);
          con.MouseHide();
          answer = Answer::kYes;
        }
        if (buttons.Hit(kNo, pointer)) {
          buttons.Press(kNo, true);
          con.MouseHide();
          answer = Answer::kNo;
        }
      } else if (buttons.Hit(kOk, pointer)) {
        buttons.Press(kOk, true);
        con.MouseHide();
        answer = Answer::kYes;
      }
    }
    if (!pointer.left && !pressed_on_buttons) {
      if (answer) break;
      answer = AnswerOf(con.PollKey());
    }
    if (pressed_on_buttons && answer && !pointer.left) break;
    con.AwaitInput();
  }
  if (!pressed_on_buttons) {
    // Answered from the keyboard: the button answered is shown pressed for a moment.
    if (!yes_no) {
      buttons.Press(kOk, false);
      answer = Answer::kYes;
    } else {
      buttons.Press(*answer == Answer::kYes ? kYes : kNo, false);
    }
  }
  return *answer;
}

}  // namespace

Answer MessageBox(Console& con, const MessageBoxOptions& options) {
  con.MouseHide();
  con.Tone(150, 1);
  con.CopyPage(0, 1);
  con.SetPages(1, 0);
  DrawBox(con, options);
  const BoxButtons buttons(con, options);
  const bool yes_no = options.buttons == Buttons::kYesNo;
  if (yes_no) {
    buttons.DrawRaised(kYes);
    buttons.DrawRaised(kNo);
  } else {
    buttons.DrawRaised(kOk);
  }
  con.SetPages(1, 1);
  const Answer answer = AwaitAnswer(con, buttons, yes_no, options.bottom);
  con.MouseHide();
  con.SetPages(0, 0);
  con.MouseShow();
  return answer;
}

MessageLines OneLine(const std::string& text) {
  MessageLines lines{};
  lines[2] = text;
  return lines;
}

Answer ShowMessage(Console& con, const std::string& text, int fore, int back, Buttons buttons) {
  return MessageBox(con, {.lines = OneLine(text), .fore = fore, .back = back, .buttons = buttons});
}

std::string DeviceMessageText(std::string_view said) {
  said = said.substr(0, said.find('\n'));
  std::string line;
  std::size_t pos = 0;
  while (pos < said.size()) {
    const std::optional<char32_t> decoded = DecodeUtf8(said, pos);
    if (!decoded) {
      ++pos;  // a byte that is not UTF-8
      line += '?';
      continue;
    }
    const char32_t ch = *decoded == U'\t' ? U' ' : *decoded;
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) continue;  // control characters
    const std::optional<std::uint8_t> byte = UnicodeToCp437(ch);
    line += byte ? static_cast<char>(*byte) : '?';
  }
  return std::string(Trim(line));
}

std::vector<std::string> WrapToBox(std::string_view text) {
  if (text.size() <= kBoxTextWidth) {
    if (text.empty()) return {};
    return {std::string(text)};
  }
  std::vector<std::string> rows;
  std::string row;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest.remove_prefix(std::min(rest.size(), word.size() + 1));
    while (!word.empty()) {
      if (!row.empty() && row.size() + 1 + word.size() <= kBoxTextWidth) {
        row += ' ';
      } else if (!row.empty()) {
        rows.push_back(std::move(row));
        row.clear();
      }
      const std::string_view piece = word.substr(0, kBoxTextWidth - row.size());
      row += piece;
      word.remove_prefix(piece.size());
    }
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

void ShowWrapped(Console& con, std::string_view text, std::string_view device_said, int fore,
                 int back) {
  std::vector<std::string> rows = WrapToBox(text);
  for (std::string& row : WrapToBox(DeviceMessageText(device_said))) rows.push_back(row);
  // Lines 2 to 10 hold the text; the button row comes after the last of them.
  constexpr std::size_t kFirst = 2, kRows = 10 - kFirst + 1;
  if (rows.size() > kRows) {
    rows.resize(kRows);
    std::string& last = rows.back();
    last = std::string(TrimTrailing(last.substr(0, kBoxTextWidth - 3))) + "...";
  }
  MessageLines lines{};
  for (std::size_t k = 0; k < rows.size(); ++k) lines[kFirst + k] = rows[k];
  MessageBoxOptions options{.lines = lines, .fore = fore, .back = back, .buttons = Buttons::kOk};
  const int last_line = static_cast<int>(kFirst + rows.size()) - 1;
  options.bottom = std::max(options.bottom, options.top + last_line);
  MessageBox(con, options);
}

void ShowError(Console& con, const std::string& text, std::string_view device_said) {
  ShowWrapped(con, text, device_said, 14, 4);
}

}  // namespace reelbox
