#include "widgets/line_editor.hpp"

#include "text/text.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {

LineEdit LineEditor(Console& con, int row, int start, int limit,
                    std::optional<std::uint8_t> refused_first) {
  LineEdit edit;
  auto begin_field = [&] {
    edit.text.clear();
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
    const Key key = con.WaitKey();
    if (key == keys::kBackspace) {
      const int p = con.CursorColumn() == start ? start : con.CursorColumn() - 1;
      con.MoveCursor(row, p);
      con.WriteLine(Chars(1, 0));
      if (!edit.text.empty()) edit.text.pop_back();
      con.MoveCursor(row, p);
    } else if (key == keys::kTab) {
      blank_field();
      begin_field();
    } else if (key == keys::kEsc) {
      edit.aborted = true;
      break;
    } else if (key == keys::kEnter) {
      if (edit.text.empty()) con.Tone(1400, 0.25);
      break;
    } else if (key.IsExtended()) {
      // An arrow, Home, End, Delete or function key is no text of a field.
      con.Beep();
    } else if (refused_first && key.Character() == *refused_first &&
               TrimLeading(edit.text).empty()) {
      con.Beep();
    } else {
      // A character, a glyph of a control code included, goes into the field as it was
      // typed; so does any other control key a terminal sends (Ctrl-A is the byte 1).
      const std::string typed(1, static_cast<char>(key.Character()));
      con.WriteText(typed);
      edit.text += typed;
    }
  }
  con.SetCursor(false);
  return edit;
}

RecordEdit RecordEditor(Console& con, std::optional<std::uint8_t> refused_title_start) {
  RecordEdit result;
  con.MouseHide();
  con.SetColour(12, 0);
  con.WriteAt(
      17, 1,
      "Enter new data, Press [ENTER] to move to next field / [ESC] to Abort                  ");
  con.WriteAt(18, 1, Chars(80, 0));
  con.SetColour(11);
  for (int i = 1; i <= 6; ++i) {
    const LineEdit edit =
        LineEditor(con, 9 + i, 17, i == 6 ? 25 : 78, i == 1 ? refused_title_start : std::nullopt);
    if (edit.aborted) {
      con.MouseShow();
      return RecordEdit{};
    }
    if (!edit.text.empty()) {
      result.EditedFields[static_cast<std::size_t>(i)] = edit.text;
      const int n = static_cast<int>(edit.text.size());
      con.WriteAt(9 + i, 17 + n, Chars(63 - n, 0));
    }
  }
  result.saved = ShowMessage(con, "Save Edited Record?", 15, 3, Buttons::kYesNo) == Answer::kYes;
  con.MouseHide();
  return result;
}

}  // namespace reelbox
