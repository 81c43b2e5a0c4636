#include "widgets/menu_box.hpp"

#include "console/amount.hpp"
#include "widgets/cp437_text.hpp"

namespace reelbox {
namespace {

constexpr int kLeft = 22;    // the frame's left and right columns
constexpr int kRight = 59;
constexpr int kInner = 36;   // columns 23..58
constexpr int kPaddedWidth = 29;

const std::string kUpKey{'\0', 'H'};
const std::string kDownKey{'\0', 'P'};

std::string ItemLine(int k, const std::string& text) {
  std::string number = std::to_string(k);
  return (k < 10 ? "  " : " ") + number + "  - " + text;
}

}  // namespace

void MenuBox(ProgramState& state, std::int16_t ItemCount, std::int16_t FirstRow,
             std::int16_t& TitleFlag, const std::string& MenuTitle, std::int16_t HighlightFore,
             std::int16_t HighlightBack, const MenuItems& Items) {
  Console& con = state.console;
  MouseServices& mouse = state.mouse;

  // Opening.
  con.SetPages(0, 0);
  MenuItems items = Items;
  int Clicked = 0;
  std::string PendingKey;
  int CurrentItem = 1;
  TitleFlag = 1;
  con.CopyPage(0, 1);
  con.SetPages(1, 0);

  const int B = FirstRow + ItemCount;
  const int T = FirstRow - 3;
  con.SetColour(15, 4);
  for (int row = FirstRow; row <= B; ++row) {
    con.WriteAt(row, kLeft, Chars(1, 186));
    con.WriteAt(row, kRight, Chars(1, 186));
  }
  con.WriteAt(FirstRow - 1, kLeft, Chars(1, 214) + Chars(kInner, 196) + Chars(1, 183));
  con.WriteAt(B, kLeft, Chars(1, 211) + Chars(kInner, 196) + Chars(1, 189));
  con.WriteAt(B, 29, Chars(1, 24) + " " + Chars(1, 25) + " + [ENTER] to Select");
  con.WriteAt(T, kLeft, Chars(1, 214) + Chars(kInner, 196) + Chars(1, 183));
  con.WriteAt(T + 1, kLeft, Chars(1, 186) + Chars(kInner, 0) + Chars(1, 186));
  con.WriteAt(T + 2, kLeft, Chars(1, 199));
  con.WriteAt(T + 2, kRight, Chars(1, 182));
  con.SetColour(HighlightFore, 4);
  con.WriteAt(T + 1, CentreColumn(MenuTitle.size()), MenuTitle);
  con.SetColour(0);
  for (int row = T + 1; row <= B + 1; ++row) con.WriteAt(row, 60, Chars(2, 219));
  con.WriteAt(B + 1, 24, Chars(kInner, 219));
  con.SetPages(1, 1);

  auto draw_items = [&] {
    for (int k = 1; k <= ItemCount; ++k) {
      std::string& text = items[static_cast<std::size_t>(k - 1)];
      if (text.size() < 28) text.resize(kPaddedWidth, ' ');
      if (k == CurrentItem) {
        con.SetColour(HighlightFore, HighlightBack);
      } else {
        con.SetColour(0, 7);
      }
      con.WriteAt(FirstRow + k - 1, 23, ItemLine(k, text));
    }
  };

  for (;;) {
    mouse.MouseHide();
    draw_items();
    PendingKey.clear();
    Clicked = 0;
    for (;;) {
      mouse.MouseShow();
      std::int16_t PointerY = 0, PointerX = 0, LeftDown = 0, RightDown = 0;
      mouse.MouseStatus(PointerY, PointerX, LeftDown, RightDown);
      if (LeftDown) {
        const int Base = (FirstRow - 1) * 8;
        if (PointerX > 184 && PointerX < 456) Clicked = 1;
        if (Clicked == 1) {
          for (int k = 1; k <= ItemCount; ++k) {
            if (Base + (k - 1) * 8 == PointerY) PendingKey = std::to_string(k);
          }
          CurrentItem = static_cast<int>(AmountOf(PendingKey));
          draw_items();
        }
      }
      if (!LeftDown && !RightDown) {
        if (!PendingKey.empty()) break;
        PendingKey = con.PollKey();
        Clicked = 0;
      }
    }
    mouse.MouseHide();
    const double v = AmountOf(PendingKey);
    if (v > 0 && v <= ItemCount) CurrentItem = static_cast<int>(v);
    if (PendingKey == kUpKey) {
      if (CurrentItem >= 1) --CurrentItem;
      if (CurrentItem < 1) CurrentItem = ItemCount;
    }
    if (PendingKey == kDownKey) {
      if (CurrentItem <= ItemCount) ++CurrentItem;
      if (CurrentItem > ItemCount) CurrentItem = 1;
    }
    if (Clicked == 1 || PendingKey == "\r") break;
  }

  // Closing.
  con.SetPages(0, 0);
  con.SetColour(7);
  state.MenuChoice = static_cast<std::int16_t>(CurrentItem);
}

}  // namespace reelbox
