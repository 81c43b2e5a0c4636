#pragma once

#include <cstdint>
#include <optional>

#include "app/program_state.hpp"

namespace reelbox {

/// Reads one field's new text on `row` from column `start` into `LineBuffer`, key by key: at
/// most `limit` - `start` - 1 characters (one more beeps, blanks the field area and starts
/// the field again), Backspace, Tab (starts the field again), Esc (sets `EditAborted` to 1)
/// and Enter (a high tone when nothing was typed). Extended keys are refused with a beep.
/// The cursor is hidden on return. A character `refused_first` may not begin the text: it is
/// refused with a beep while the text typed so far holds nothing but blanks.
void LineEditor(ProgramState& state, int row, int start, int limit,
                std::optional<std::uint8_t> refused_first = std::nullopt);

/// Lets the user retype the six fields of the record the browser shows on rows 10 to 15,
/// one after the other over the old values, then asks "Save Edited Record?". The texts typed
/// go to `EditedFields` (empty for a field left as it was) and the answer to `BoxAnswer`
/// ("N" also after Esc). A Title never begins with the mark of a removed record.
void RecordEditor(ProgramState& state);

}  // namespace reelbox
