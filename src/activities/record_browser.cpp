#include "activities/record_browser.hpp"

#include "store/file_operations.hpp"
#include "text/text.hpp"
#include "widgets/line_editor.hpp"
#include "widgets/message_box.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

struct BrowserButton {
  char letter;
  int column;
  const char* caption;
};
constexpr BrowserButton kButtons[] = {
    {'N', 1, "[N]ext"},
    {'R', 15, "[R]emove"},
    {'E', 31, "[E]dit"},
    {'Q', 45, "[Q]uit"},
};
constexpr int kButtonRow = 17;

/// A button of the browser's row, raised or pushed in.
ButtonLook Look(const BrowserButton& b, bool pushed) {
  return ButtonLook{.row = kButtonRow,
                    .column = b.column,
                    .caption = b.caption,
                    .surface_colour = 0,
                    .face_colour = 1,
                    .text_colour = pushed ? 15 : 7,
                    .shadow_colour = 8,
                    .pressed = pushed};
}

const BrowserButton& ButtonFor(char letter) {
  for (const BrowserButton& b : kButtons) {
    if (b.letter == letter) return b;
  }
  return kButtons[0];
}

void ShowRecord(Console& con, const ProgramState& state, std::int64_t slot,
                const FieldTexts& fields, Currency total) {
  con.SetViewport(kWorkTop, kWorkBottom);
  con.SetColour(7, 0);
  con.ClearViewport();
  con.WriteAt(8, 1, "Record Number : ");
  con.WriteLine(NumberText(slot));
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
  for (const BrowserButton& b : kButtons) PushButton(con, Look(b, false));
  con.MouseShow();
}

/// Waits for N, R, E or Q, typed (either case) or clicked; gives the command letter and
/// whether the left button is still held.
char WaitForCommand(Console& con, bool& left_held) {
  for (;;) {
    const PointerStatus pointer = con.MouseStatus();
    left_held = pointer.left;
    char command = 0;
    if (!pointer.left) {
      const std::optional<Key> key = con.PollKey();
      if (key && key->IsCharacter()) command = static_cast<char>(key->Character());
    }
    if (pointer.left) {
      for (const BrowserButton& b : kButtons) {
        if (OnButton(Look(b, false), pointer.row, pointer.column)) command = b.letter;
      }
    }
    command = UpperAscii(command);
    if (command == 'N' || command == 'E' || command == 'Q' || command == 'R') return command;
    con.AwaitInput();
  }
}

/// The button of the command shown pushed in until the left button is up, then raised.
void PressAnimation(Console& con, const BrowserButton& b, bool left_held) {
  PushButton(con, Look(b, true));
  while (left_held) {
    con.AwaitInput();
    left_held = con.MouseStatus().left;
  }
  PushButton(con, Look(b, false));
}

void StoreFields(ProgramState& state, const FieldTexts& fields) {
  for (int i = 1; i <= kFieldCount; ++i)
    state.RecordBuffer.SetField(i, fields[static_cast<std::size_t>(i)]);
}

/// Writes `RecordBuffer` into the slot, when it still holds the record on display; a
/// failure is the change not saved (`undone` says which).
void SaveSlot(DataFile& file, const ProgramState& state, std::int64_t slot, const SlotSeen& shown,
              bool close_after, const char* undone) {
  try {
    WriteSlot(file, state, slot, shown);
    if (close_after) CloseDataFile(file);
  } catch (const PlatformError& e) {
    throw SlotWriteFailed(e, undone);
  }
}

}  // namespace

BrowseOutcome BrowseMatch(Console& con, ProgramState& state, DataFile& file, std::int64_t slot,
                          FieldTexts& fields, Currency viewed_total) {
  // The record on display, as the slot held it: a removal or an edit goes in only over it,
  // never over a record that another program put there meanwhile.
  const SlotSeen shown = SlotSeen::Holding(state.RecordBuffer);
  ShowRecord(con, state, slot, fields, viewed_total);
  bool left_held = false;
  const char command = WaitForCommand(con, left_held);
  con.MouseHide();
  con.SetColour(std::nullopt, 0);
  PressAnimation(con, ButtonFor(command), left_held);

  switch (command) {
    case 'E': {
      // A Title beginning with the mark would store a record that reads as removed.
      const RecordEdit edit = RecordEditor(con, EmptyMarker);
      con.SetViewport(kWorkTop, kWorkBottom);
      if (!edit.saved) return BrowseOutcome::kSkip;
      for (int i = 1; i <= kFieldCount; ++i) {
        const std::string& typed = edit.EditedFields[static_cast<std::size_t>(i)];
        if (!typed.empty() && typed != fields[static_cast<std::size_t>(i)]) {
          fields[static_cast<std::size_t>(i)] = typed;
        }
      }
      StoreFields(state, fields);
      con.SetColour(14);
      con.MoveCursor(19, 1);
      con.WriteLine("Saving . . .");
      SaveSlot(file, state, slot, shown, /*close_after=*/true, "The edit was not saved.");
      for (std::string& text : fields) text.clear();
      return BrowseOutcome::kRescan;
    }
    case 'Q': return BrowseOutcome::kQuit;
    case 'R': {
      const Answer answer = ShowMessage(con, "Remove Entry?", 15, 3, Buttons::kYesNo);
      con.SetViewport(kWorkTop, kWorkBottom);
      if (answer == Answer::kNo) return BrowseOutcome::kSkip;
      con.SetColour(14);
      con.MoveCursor(19, 1);
      con.WriteLine("Saving Changes . . .");
      fields = FieldTexts{};
      fields[1] = std::string(1, static_cast<char>(EmptyMarker)) + " Empty";
      StoreFields(state, fields);
      SaveSlot(file, state, slot, shown, /*close_after=*/false, "The record was not removed.");
      con.WriteAt(10, 1, Chars(80, 0));
      return BrowseOutcome::kContinue;
    }
    default: con.SetViewport(kWorkTop, kWorkBottom); return BrowseOutcome::kContinue;
  }
}

}  // namespace reelbox
