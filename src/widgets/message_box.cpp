#include "widgets/message_box.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"
#include "widgets/cp437_text.hpp"

namespace reelbox {
namespace {

// The pause of a button pressed from the keyboard; the original counted empty loop turns.
constexpr std::chrono::milliseconds kPressPause{100};

// The widest line that, centred, stays inside the frame of columns 20 and 60.
constexpr std::size_t kDeviceMessageWidth = 38;

// Raised and pushed-in looks of the message box's buttons.
constexpr int kRaisedFace = 8, kRaisedText = 7, kRaisedShadow = 8;
constexpr int kPushedFace = 7, kPushedText = 14, kPushedShadow = 0;

struct BoxButton {
  int column;
  const char* caption;
  int min_x;  // the pointer's x must lie strictly between these
  int max_x;
};
constexpr BoxButton kYes{30, "[Y]es", 231, 297};
constexpr BoxButton kNo{43, "[N]o", 335, 393};
constexpr BoxButton kOk{37, "OK?", 287, 344};

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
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
    std::int16_t y = 0, x = 0, left = 0, right = 0;
    do {
      state.mouse.MouseStatus(y, x, left, right);
    } while (left != 0);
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
  MouseServices& mouse = state.mouse;
  std::string PendingAnswer;
  int Clicked = 0;

  mouse.MouseHide();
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

  for (;;) {
    mouse.MouseShow();
    std::int16_t PointerY = 0, PointerX = 0, LeftDown = 0, RightDown = 0;
    mouse.MouseStatus(PointerY, PointerX, LeftDown, RightDown);
    if (LeftDown && PointerY == (BottomRow - 1) * 8) {
      Clicked = 1;
      auto hit = [&](const BoxButton& b) { return PointerX > b.min_x && PointerX < b.max_x; };
      if (ButtonKind == 1) {
        if (hit(kYes)) {
          press(kYes, 1);
          mouse.MouseHide();
          PendingAnswer = "Y";
        }
        if (hit(kNo)) {
          press(kNo, 1);
          mouse.MouseHide();
          PendingAnswer = "N";
        }
      } else if (hit(kOk)) {
        press(kOk, 1);
        mouse.MouseHide();
        PendingAnswer = "Y";
      }
    }
    if (!LeftDown && Clicked == 0) {
      if (PendingAnswer == "\r") PendingAnswer = "Y";
      if (PendingAnswer == "Y" || PendingAnswer == "N") break;
      PendingAnswer = UpperCase(con.PollKey());
    }
    if (Clicked == 1 && !PendingAnswer.empty() && !LeftDown) break;
  }
  state.BoxAnswer = PendingAnswer;
  if (Clicked == 0) {
    if (ButtonKind == 0) {
      press(kOk, 0);
      state.BoxAnswer = "Y";
    } else if (state.BoxAnswer == "Y") {
      press(kYes, 0);
    } else if (state.BoxAnswer == "N") {
      press(kNo, 0);
    }
  }
  state.BoxAnswer = UpperCase(state.BoxAnswer);
  mouse.MouseHide();
  con.SetPages(0, 0);
  mouse.MouseShow();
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
