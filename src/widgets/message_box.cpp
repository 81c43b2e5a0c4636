#include "widgets/message_box.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"
#include "widgets/cp437_text.hpp"

namespace reelbox {
namespace {

// A button pressed from the keyboard stays pushed in this long, so that the press is seen.
constexpr std::chrono::milliseconds kPressPause{100};

// The widest line that, centred, stays inside the frame of columns 20 and 60.
constexpr std::size_t kDeviceMessageWidth = 38;

// Raised and pushed-in looks of the message box's buttons.
constexpr int kRaisedFace = 8, kRaisedText = 7, kRaisedShadow = 8;
constexpr int kPushedFace = 7, kPushedText = 14, kPushedShadow = 0;

struct BoxButton {
  int column;
  const char* caption;
  int first_column;  // a press counts for the button in these columns
  int last_column;

  bool Hit(int pointer_column) const {
    return pointer_column >= first_column && pointer_column <= last_column;
  }
};
constexpr BoxButton kYes{30, "[Y]es", 30, 38};
constexpr BoxButton kNo{43, "[N]o", 43, 50};
constexpr BoxButton kOk{37, "OK?", 37, 43};

/// The answer a key gives: Y and Enter yes, N no (either case); nothing for other keys.
std::optional<Answer> AnswerOf(std::optional<Key> key) {
  if (!key) return std::nullopt;
  if (*key == keys::kEnter || *key == Key::Char('Y') || *key == Key::Char('y')) return Answer::kYes;
  if (*key == Key::Char('N') || *key == Key::Char('n')) return Answer::kNo;
  return std::nullopt;
}

}  // namespace

void PushButton(ProgramState& state, int ButtonRow, int ButtonColumn, const std::string& ButtonCaption,
                int SurfaceColour, int FaceColour, int TextColour, int ShadowColour, int Pressed,
                int WaitRelease) {
  Console& con = state.console;
  const int width = static_cast<int>(ButtonCaption.size()) + 4;
  const std::string face = Chars(1, 17) + " " + ButtonCaption + " " + Chars(1, 16);
  if (Pressed == 0) {
    con.SetColour(ShadowColour, SurfaceColour);
    con.WriteAt(ButtonRow + 1, ButtonColumn + 1, Chars(width, 223));
    con.WriteAt(ButtonRow, ButtonColumn + width, Chars(1, 220));
    con.SetColour(FaceColour);
    con.WriteAt(ButtonRow, ButtonColumn, Chars(width, 219));
    con.SetColour(TextColour, FaceColour);
    con.WriteAt(ButtonRow, ButtonColumn, face);
    return;
  }
  con.SetColour(SurfaceColour);
  con.WriteAt(ButtonRow, ButtonColumn, Chars(width + 1, 219));
  con.WriteAt(ButtonRow + 1, ButtonColumn + 1, Chars(width, 219));
  con.SetColour(FaceColour);
  con.WriteAt(ButtonRow, ButtonColumn + 1, Chars(width, 219));
  con.SetColour(TextColour, FaceColour);
  con.WriteAt(ButtonRow, ButtonColumn + 1, face);
  if (WaitRelease == 1) {
    while (con.MouseStatus().left) {
    }
  } else {
    con.Delay(kPressPause);
  }
}

void PressButton(ProgramState& state, int ButtonRow, int ButtonColumn, const std::string& ButtonCaption,
                 int SurfaceColour, int RaisedFace, int RaisedText, int RaisedShadow, int PushedFace,
                 int PushedText, int PushedShadow, int WaitRelease) {
  PushButton(state, ButtonRow, ButtonColumn, ButtonCaption, SurfaceColour, PushedFace, PushedText,
             PushedShadow, 1, WaitRelease);
  PushButton(state, ButtonRow, ButtonColumn, ButtonCaption, SurfaceColour, RaisedFace, RaisedText,
             RaisedShadow, 0, 0);
}

void MessageBox(ProgramState& state, int TopRow, int BottomRow, int TextFore, int TextBack,
                int ShadowColour, int ButtonKind, int NoShadow) {
  Console& con = state.console;

  con.MouseHide();
  state.BoxAnswer.clear();
  con.Tone(150, 1);
  con.CopyPage(0, 1);
  con.SetPages(1, 0);

  con.SetColour(TextFore, TextBack);
  for (int row = TopRow; row <= BottomRow; ++row) {
    con.WriteAt(row, 20, Chars(40, 0));
    con.WriteAt(row, 20, Chars(1, 179));
    con.WriteAt(row, 60, Chars(1, 179));
  }
  con.WriteAt(TopRow - 1, 20, Chars(1, 218) + Chars(39, 196) + Chars(1, 191));
  con.WriteAt(BottomRow + 1, 20, Chars(1, 192) + Chars(39, 196) + Chars(1, 217));
  if (NoShadow == 0) {
    con.SetColour(ShadowColour);
    for (int row = TopRow; row <= BottomRow + 2; ++row) con.WriteAt(row, 61, Chars(2, 219));
    con.WriteAt(BottomRow + 2, 22, Chars(40, 219));
  }
  con.SetColour(TextFore, TextBack);
  for (int k = 1; k <= 10; ++k) {
    const std::string& line = state.MessageLines[static_cast<std::size_t>(k)];
    con.WriteAt(TopRow + k - 1, CentreColumn(line.size()), line);
  }
  auto draw_raised = [&](const BoxButton& b) {
    PushButton(state, BottomRow, b.column, b.caption, TextBack, kRaisedFace, kRaisedText,
               kRaisedShadow, 0, 0);
  };
  auto press = [&](const BoxButton& b, int wait_release) {
    PressButton(state, BottomRow, b.column, b.caption, TextBack, kRaisedFace, kRaisedText,
                kRaisedShadow, kPushedFace, kPushedText, kPushedShadow, wait_release);
  };
  if (ButtonKind == 1) {
    draw_raised(kYes);
    draw_raised(kNo);
  } else {
    draw_raised(kOk);
  }
  con.SetPages(1, 1);

  std::optional<Answer> answer;
  // The left button went down on the button row: from then on only a button answers, and
  // keys are no longer read.
  bool pressed_on_buttons = false;
  for (;;) {
    con.MouseShow();
    const PointerStatus pointer = con.MouseStatus();
    if (pointer.left && pointer.row == BottomRow) {
      pressed_on_buttons = true;
      if (ButtonKind == 1) {
        if (kYes.Hit(pointer.column)) {
          press(kYes, 1);
          con.MouseHide();
          answer = Answer::kYes;
        }
        if (kNo.Hit(pointer.column)) {
          press(kNo, 1);
          con.MouseHide();
          answer = Answer::kNo;
        }
      } else if (kOk.Hit(pointer.column)) {
        press(kOk, 1);
        con.MouseHide();
        answer = Answer::kYes;
      }
    }
    if (!pointer.left && !pressed_on_buttons) {
      if (answer) break;
      answer = AnswerOf(con.PollKey());
    }
    if (pressed_on_buttons && answer && !pointer.left) break;
  }
  if (!pressed_on_buttons) {
    // Answered from the keyboard: the button answered is shown pressed for a moment.
    if (ButtonKind == 0) {
      press(kOk, 0);
      answer = Answer::kYes;
    } else {
      press(*answer == Answer::kYes ? kYes : kNo, 0);
    }
  }
  state.BoxAnswer = *answer == Answer::kYes ? "Y" : "N";
  con.MouseHide();
  con.SetPages(0, 0);
  con.MouseShow();
}

void ShowMessage(ProgramState& state, const std::string& text, int TextFore, int TextBack,
                 int ButtonKind, int NoShadow) {
  state.SetMessage(text);
  MessageBox(state, 10, 14, TextFore, TextBack, 0, ButtonKind, NoShadow);
}

std::string DeviceMessageLine(std::string_view said) {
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
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  if (line.size() > kDeviceMessageWidth) line.resize(kDeviceMessageWidth);
  return line;
}

void ShowFailure(ProgramState& state, const std::string& text, const PlatformError& failure,
                 int TextFore, int TextBack) {
  state.SetMessage(text);
  state.MessageLines[3] = DeviceMessageLine(failure.DeviceMessage());
  MessageBox(state, 10, 14, TextFore, TextBack, 0, 0, 0);
}

}  // namespace reelbox
