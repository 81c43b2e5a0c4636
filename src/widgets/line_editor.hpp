#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.hpp"

namespace reelbox {

// Every editor gives back `{value, how it ended}`: what was typed, and a flag named for how
// the edit ended (`aborted`, `saved`).

/// What `LineEditor` read: the text typed (possibly empty), and whether Esc ended it.
struct LineEdit {
  std::string text;
  bool aborted = false;
};

/// Reads one field's new text on `row` from column `start`, key by key: at most `limit` -
/// `start` - 1 characters (one more beeps, blanks the field area and starts the field
/// again), Backspace, Tab (starts the field again), Esc (ends it, aborted) and Enter (a high
/// tone when nothing was typed). Characters typed as glyphs are text; extended keys are
/// refused with a beep. The cursor is hidden on return. A character `refused_first` may not
/// begin the text: it is refused with a beep while the text typed so far holds nothing but
/// blanks.
LineEdit LineEditor(Console& con, int row, int start, int limit,
                    std::optional<std::uint8_t> refused_first = std::nullopt);

/// What `RecordEditor` gives: the text typed for each field (elements 1 to 6; empty for a
/// field left as it was), and whether the user chose to save the edited record.
struct RecordEdit {
  std::array<std::string, 7> EditedFields{};
  bool saved = false;
};

/// Lets the user retype the six fields of the record the browser shows on rows 10 to 15,
/// one after the other over the old values, then asks "Save Edited Record?"; Esc in any
/// field ends it at once without saving. The Title may not begin with
/// `refused_title_start` (the browser passes the mark of a removed record).
RecordEdit RecordEditor(Console& con,
                        std::optional<std::uint8_t> refused_title_start = std::nullopt);

}  // namespace reelbox
