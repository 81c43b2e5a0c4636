#include "widgets/menu_box.hpp"

#include <optional>
#include <string>
#include <vector>

#include "text/text.hpp"
#include "widgets/forms/look.hpp"

namespace reelbox {
namespace {

constexpr int kLeft = 22;  // the frame's left and right columns
constexpr int kRight = 59;
constexpr int kInner = 36;  // columns 23..58
constexpr int kPaddedWidth = 29;
// A press of the left button counts for the menu in these columns.
constexpr int kPressFirstColumn = 25;
constexpr int kPressLastColumn = 57;

std::string ItemLine(int k, const std::string& text) {
  std::string number = std::to_string(k);
  return (k < 10 ? "  " : " ") + number + "  - " + text;
}

/// What ends one round of the menu's poll: the last key read, or the item that the held
/// left button last pointed at (kept while the pointer strays off the items).
struct Choice {
  std::optional<Key> key;
  int item = 0;

  bool Empty() const { return !key && item == 0; }
  void TakeKey(std::optional<Key> read) {
    key = read;
    item = 0;
  }
  void PointAt(int pointed) {
    key.reset();
    item = pointed;
  }
  /// The item number the choice names: the item pointed at, or the digit typed (1 to 9);
  /// 0 for anything else.
  int Value() const {
    if (item != 0) return item;
    if (key && key->IsCharacter() && key->Character() >= '1' && key->Character() <= '9') {
      return key->Character() - '0';
    }
    return 0;
  }
};

// The menu's frame, its title and its shadow, drawn on page 1 while page 0 is shown.
void DrawFrame(Console& con, const Menu& menu, int count) {
  const int first_row = menu.first_row;
  const int bottom_row = first_row + count;
  const int title_row = first_row - 3;
  con.SetColour(15, 4);
  for (int row = first_row; row <= bottom_row; ++row) {
    con.WriteAt(row, kLeft, Chars(1, 186));
    con.WriteAt(row, kRight, Chars(1, 186));
  }
  con.WriteAt(first_row - 1, kLeft, Chars(1, 214) + Chars(kInner, 196) + Chars(1, 183));
  con.WriteAt(bottom_row, kLeft, Chars(1, 211) + Chars(kInner, 196) + Chars(1, 189));
  con.WriteAt(bottom_row, 29, Chars(1, 24) + " " + Chars(1, 25) + " + [ENTER] to Select");
  con.WriteAt(title_row, kLeft, Chars(1, 214) + Chars(kInner, 196) + Chars(1, 183));
  con.WriteAt(title_row + 1, kLeft, Chars(1, 186) + Chars(kInner, 0) + Chars(1, 186));
  con.WriteAt(title_row + 2, kLeft, Chars(1, 199));
  con.WriteAt(title_row + 2, kRight, Chars(1, 182));
  con.SetColour(menu.highlight_fore, 4);
  con.WriteAt(title_row + 1, CentreColumn(menu.title.size()), menu.title);
  con.SetColour(0);
  for (int row = title_row + 1; row <= bottom_row + 1; ++row) con.WriteAt(row, 60, Chars(2, 219));
  con.WriteAt(bottom_row + 1, 24, Chars(kInner, 219));
}

/// The menu's items on the screen, and which of them is highlighted (0 for none).
class MenuItems {
 public:
  MenuItems(Console& con, const Menu& menu)
      : con_(con),
        menu_(menu),
        items_(menu.items),
        count_(static_cast<int>(menu.items.size())),
        // On a terminal without colours the items look as the entries of a focused list
        // do: plain, the highlight a bar in reverse video.
        colours_(con.ShowsColours()) {}

  int Count() const { return count_; }
  /// The item highlighted (0 for none).
  int Current() const { return current_; }
  void Highlight(int item) { current_ = item; }

  void Draw() {
    for (int k = 1; k <= count_; ++k) {
      std::string& text = items_[static_cast<std::size_t>(k - 1)];
      if (text.size() < 28) text.resize(kPaddedWidth, ' ');
      forms::Colours look = k == current_
                                ? forms::Colours{menu_.highlight_fore, menu_.highlight_back}
                                : forms::Colours{0, 7};
      if (!colours_) look = forms::MonochromeListColours(false, k == current_, true);
      con_.SetColour(look.fore, look.back);
      con_.WriteAt(menu_.first_row + k - 1, 23, ItemLine(k, text));
    }
  }

 private:
  Console& con_;
  const Menu& menu_;
  std::vector<std::string> items_;
  int count_;
  bool colours_;
  int current_ = 1;
};

/// What one round of the menu's poll came to: the choice, and whether the left button went
/// down on the menu's columns (the menu then closes on that choice).
struct Round {
  Choice choice;
  bool pressed_on_menu = false;
};

// Polls the pointer and the keys until a key is read or the left button is let go: while the
// button is held on the menu's columns, the highlight follows the pointer.
Round PollRound(Console& con, const Menu& menu, MenuItems& items) {
  Round round;
  for (;;) {
    con.MouseShow();
    const PointerStatus pointer = con.MouseStatus();
    if (pointer.left) {
      if (pointer.column >= kPressFirstColumn && pointer.column <= kPressLastColumn) {
        round.pressed_on_menu = true;
      }
      if (round.pressed_on_menu) {
        for (int k = 1; k <= items.Count(); ++k) {
          if (pointer.row == menu.first_row + k - 1) round.choice.PointAt(k);
        }
        items.Highlight(round.choice.Value());
        items.Draw();
      }
    }
    if (!pointer.left && !pointer.right) {
      if (!round.choice.Empty()) break;
      round.choice.TakeKey(con.PollKey());
      round.pressed_on_menu = false;
    }
    con.AwaitInput();
  }
  return round;
}

// The item highlighted after a round's choice: the item chosen or typed, or one up or down
// (round the menu's ends).
int HighlightAfter(int current, int count, const Choice& choice) {
  const int value = choice.Value();
  if (value > 0 && value <= count) current = value;
  if (choice.key == keys::kUp) {
    if (current >= 1) --current;
    if (current < 1) current = count;
  }
  if (choice.key == keys::kDown) {
    if (current <= count) ++current;
    if (current > count) current = 1;
  }
  return current;
}

}  // namespace

int MenuBox(Console& con, const Menu& menu) {
  // Opening.
  con.SetPages(0, 0);
  con.CopyPage(0, 1);
  con.SetPages(1, 0);
  DrawFrame(con, menu, static_cast<int>(menu.items.size()));
  con.SetPages(1, 1);

  MenuItems items(con, menu);
  for (;;) {
    con.MouseHide();
    items.Draw();
    const Round round = PollRound(con, menu, items);
    con.MouseHide();
    items.Highlight(HighlightAfter(items.Current(), items.Count(), round.choice));
    if (round.pressed_on_menu || round.choice.key == keys::kEnter) break;
  }

  // Closing.
  con.SetPages(0, 0);
  con.SetColour(7);
  return items.Current();
}

}  // namespace reelbox
