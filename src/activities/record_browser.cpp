#include "activities/record_browser.hpp"

#include "store/file_operations.hpp"
#include "widgets/cp437_text.hpp"
#include "widgets/line_editor.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

struct BrowserButton {
  char letter;
  int column;
  const char* caption;
  int min_x;  // the pointer's x range on the face, inclusive
  int max_x;
};
constexpr BrowserButton kButtons[] = {
    {'N', 1, "[N]ext", 0, 72},
    {'R', 15, "[R]emove", 112, 200},
    {'E', 31, "[E]dit", 240, 312},
    {'Q', 45, "[Q]uit", 352, 424},
};
constexpr int kButtonRow = 17;

const BrowserButton& ButtonFor(char letter) {
  for (const BrowserButton& b : kButtons) {
    if (b.letter == letter) return b;
  }
  return kButtons[0];
}

void ShowRecord(ProgramState& state, std::int64_t RecordNumber, const FieldTexts& fields,
                Currency total) {
  Console& con = state.console;
  con.SetViewport(5, 23);
  con.SetColour(7, 0);
  con.ClearViewport();
  con.WriteAt(8, 1, "Record Number : ");
  con.WriteLine(NumberText(RecordNumber));
  con.SetColour(14);
  con.WriteAt(8, 30, "Total " + state.FieldLabels[6] + " viewed records: ");
  con.SetColour(11);
  con.WriteLine(MoneyText(total));
  con.SetColour(13);
  con.MoveCursor(9, 1);
  con.WriteLine(Chars(80, 205));
  for (int i = 1; i <= 6; ++i) {
    con.SetColour(3);
    con.WriteAt(9 + i, 1, state.FieldLabels[static_cast<std::size_t>(i)]);
    con.WriteAt(9 + i, 13, " :  ");
    con.SetColour(15);
    con.WriteAt(9 + i, 17, fields[static_cast<std::size_t>(i)]);
  }
  con.SetColour(13);
  con.MoveCursor(16, 1);
  con.WriteLine(Chars(80, 205));
  for (const BrowserButton& b : kButtons) {
    PushButton(state, kButtonRow, b.column, b.caption, 0, 1, 7, 8, 0, 0);
  }
  state.mouse.MouseShow();
}

/// Waits for N, R, E or Q, typed or clicked; gives the command letter.
char WaitForCommand(ProgramState& state, std::int16_t& LeftDown) {
  for (;;) {
    std::int16_t PointerY = 0, PointerX = 0, RightDown = 0;
    state.mouse.MouseStatus(PointerY, PointerX, LeftDown, RightDown);
    std::string key;
    if (LeftDown == 0) key = state.console.PollKey();
    if (LeftDown == -1 && PointerY == (kButtonRow - 1) * 8) {
      for (const BrowserButton& b : kButtons) {
        if (PointerX >= b.min_x && PointerX <= b.max_x) key = std::string(1, b.letter);
      }
    }
    if (key.size() == 1) {
      char c = key[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == 'N' || c == 'E' || c == 'Q' || c == 'R') return c;
    }
  }
}

void PressAnimation(ProgramState& state, const BrowserButton& b, std::int16_t& LeftDown) {
  PushButton(state, kButtonRow, b.column, b.caption, 0, 1, 15, 8, 1, 0);
  while (LeftDown != 0) {
    std::int16_t y = 0, x = 0, right = 0;
    state.mouse.MouseStatus(y, x, LeftDown, right);
  }
  PushButton(state, kButtonRow, b.column, b.caption, 0, 1, 7, 8, 0, 0);
}

void StoreFields(ProgramState& state, const FieldTexts& fields) {
  for (int i = 1; i <= kFieldCount; ++i) state.RecordBuffer.SetField(i, fields[static_cast<std::size_t>(i)]);
}

/// Writes `RecordBuffer` into the slot; a failure is the change not saved.
void SaveSlot(ProgramState& state, std::int64_t slot, bool close_after) {
  try {
    WriteSlot(state, slot);
    if (close_after) CloseDataFile(state);
  } catch (const PlatformError& e) {
    throw SlotWriteFailed(e.number(), e.what());
  }
}

}  // namespace

BrowseOutcome BrowseMatch(ProgramState& state, std::int64_t RecordNumber, FieldTexts& fields,
                          Currency ViewedTotal) {
  Console& con = state.console;
  ShowRecord(state, RecordNumber, fields, ViewedTotal);
  std::int16_t LeftDown = 0;
  const char command = WaitForCommand(state, LeftDown);
  state.mouse.MouseHide();
  con.SetColour(std::nullopt, 0);
  PressAnimation(state, ButtonFor(command), LeftDown);

  switch (command) {
    case 'E': {
      RecordEditor(state);
      con.SetViewport(5, 23);
      if (state.BoxAnswer == "N") return BrowseOutcome::Skip;
      for (int i = 1; i <= kFieldCount; ++i) {
        const std::string& typed = state.EditedFields[static_cast<std::size_t>(i)];
        if (!typed.empty() && typed != fields[static_cast<std::size_t>(i)]) {
          fields[static_cast<std::size_t>(i)] = typed;
        }
      }
      StoreFields(state, fields);
      con.SetColour(14);
      con.MoveCursor(19, 1);
      con.WriteLine("Saving . . .");
      SaveSlot(state, RecordNumber, /*close_after=*/true);
      for (std::string& text : state.EditedFields) text.clear();
      for (std::string& text : fields) text.clear();
      return BrowseOutcome::Rescan;
    }
    case 'Q':
      return BrowseOutcome::Quit;
    case 'R': {
      state.SetMessage("Remove Entry?");
      MessageBox(state, 10, 14, 15, 3, 0, 1, 0);
      con.SetViewport(5, 23);
      if (state.BoxAnswer == "N") return BrowseOutcome::Skip;
      con.SetColour(14);
      con.MoveCursor(19, 1);
      con.WriteLine("Saving Changes . . .");
      fields = FieldTexts{};
      fields[1] = std::string(1, static_cast<char>(EmptyMarker)) + " Empty";
      StoreFields(state, fields);
      SaveSlot(state, RecordNumber, /*close_after=*/false);
      con.WriteAt(10, 1, Chars(80, 0));
      return BrowseOutcome::Continue;
    }
    default:
      con.SetViewport(5, 23);
      return BrowseOutcome::Continue;
  }
}

}  // namespace reelbox
