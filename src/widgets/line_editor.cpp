#include "widgets/line_editor.hpp"

#include "widgets/cp437_text.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {

void LineEditor(ProgramState& state, int row, int start, int limit,
                std::optional<std::uint8_t> refused_first) {
  Console& con = state.console;
  auto begin_field = [&] {
    state.LineBuffer.clear();
    con.MoveCursor(row, start);
    con.SetCursor(true, 0, 7);
  };
  auto blank_field = [&] {
    con.MoveCursor(row, start);
    con.SetCursor(false);
    con.WriteLine(Chars(limit - start, 0));
  };

  begin_field();
  for (;;) {
    if (con.CursorColumn() >= limit) {
      con.WriteLine();  // a character went into the last column: past the limit
      continue;
    }
    if (con.CursorColumn() < start) {
      con.Beep();
      blank_field();
      begin_field();
      continue;
    }
    std::optional<Key> read;
    while (!read) read = con.PollKey();
    const Key key = *read;
    if (key == keys::kBackspace) {
      const int p = con.CursorColumn() == start ? start : con.CursorColumn() - 1;
      con.MoveCursor(row, p);
      con.WriteLine(Chars(1, 0));
      if (!state.LineBuffer.empty()) state.LineBuffer.pop_back();
      con.MoveCursor(row, p);
    } else if (key == keys::kTab) {
      blank_field();
      begin_field();
    } else if (key == keys::kEsc) {
      state.EditAborted = 1;
      break;
    } else if (key == keys::kEnter) {
      if (state.LineBuffer.empty()) con.Tone(1400, 0.25);
      break;
    } else if (key.IsExtended()) {
      // An arrow, Home, End, Delete or function key is no text of a field.
      con.Beep();
    } else if (refused_first && key.Character() == *refused_first &&
               state.LineBuffer.find_first_not_of(' ') == std::string::npos) {
      con.Beep();
    } else {
      // A character, a glyph of a control code included, goes into the field as it was
      // typed; so does any other control key a terminal sends (Ctrl-A is the byte 1).
      const std::string typed(1, static_cast<char>(key.Character()));
      con.WriteText(typed);
      state.LineBuffer += typed;
    }
  }
  con.SetCursor(false);
}

void RecordEditor(ProgramState& state) {
  Console& con = state.console;
  for (std::string& text : state.EditedFields) text.clear();
  state.console.MouseHide();
  con.SetColour(12, 0);
  con.WriteAt(17, 1,
              "Enter new data, Press [ENTER] to move to next field / [ESC] to Abort                  ");
  con.WriteAt(18, 1, Chars(80, 0));
  con.SetColour(11);
  for (int i = 1; i <= 6; ++i) {
    // A Title beginning with the mark would store a record that reads as removed.
    LineEditor(state, 9 + i, 17, i == 6 ? 25 : 78,
               i == 1 ? std::optional<std::uint8_t>(EmptyMarker) : std::nullopt);
    if (state.EditAborted == 1) {
      state.EditAborted = 0;
      state.BoxAnswer = "N";
      state.console.MouseShow();
      return;
    }
    if (!state.LineBuffer.empty()) {
      state.EditedFields[static_cast<std::size_t>(i)] = state.LineBuffer;
      const int n = static_cast<int>(state.LineBuffer.size());
      con.WriteAt(9 + i, 17 + n, Chars(63 - n, 0));
      state.LineBuffer.clear();
    }
  }
  state.LineBuffer.clear();
  state.SetMessage("Save Edited Record?");
  MessageBox(state, 10, 14, 15, 3, 0, 1, 0);
  state.console.MouseHide();
}

}  // namespace reelbox
