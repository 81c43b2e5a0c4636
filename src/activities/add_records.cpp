#include "activities/add_records.hpp"

#include <algorithm>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"
#include "widgets/message_box.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

constexpr std::size_t kLongestValue = 7;

/// How the form of a record ended: every field filled in, or the Title left blank.
enum class FormEnd { kFilled, kQuitAsked };

/// The record typed could not be written into the file.
class RecordNotStored : public PlatformError {
 public:
  explicit RecordNotStored(const PlatformError& cause) : PlatformError(cause) {}
};

/// Asks the six fields into `RecordBuffer`; gives kQuitAsked when the Title was left blank.
FormEnd AskFields(Console& con, ProgramState& state) {
  for (int k = 1; k <= kFieldCount; ++k) {
    for (;;) {
      if (k == 1) con.SetColour(15);
      if (k == 2) con.SetColour(7);
      con.WriteText(state.FieldLabels[static_cast<std::size_t>(k)]);
      con.NextZone();
      state.RecordBuffer.SetField(k, con.ReadLine(": "));
      const std::string_view kept = state.RecordBuffer.Field(k);
      if (k == 1 && Trim(kept).empty()) return FormEnd::kQuitAsked;
      std::string_view checked = kept;
      if (k == kFieldCount) {
        checked = TrimTrailing(kept);
        if (checked.size() > kLongestValue) {
          con.Beep();
          continue;
        }
      }
      // A double quote, or a Title that would read as a removed record, is typed again.
      if (checked.find('"') != std::string_view::npos || (k == 1 && TitleLooksRemoved(kept))) {
        con.Beep();
        continue;
      }
      break;
    }
  }
  return FormEnd::kFilled;
}

void ShowForm(Console& con, std::int64_t count) {
  con.SetColour(0, 7);
  con.WriteAt(kStatusRow, 1, "Enter data.  Press [ENTER] alone to quit...");
  con.SetColour(7, 0);
  con.SetViewport(kWorkTop, kWorkBottom);
  con.ClearViewport();
  con.WriteText(NumberText(count));
  con.WriteLine(" Records in current file");
  con.WriteLine("Enter new item information ");
  con.WriteLine("Limit 60 characters per line (7 for last field if it is numeric).");
  con.WriteLine("");
}

/// Adds records until the user quits or the file is full.
void AddUntilDone(Console& con, ProgramState& state, DataFile& file) {
  std::int64_t scan_slot = 0;
  for (;;) {
    std::int64_t target_slot = 0;
    con.SetColour(16, 7);
    con.WriteAt(kStatusRow, 1, "One moment...");
    con.Present();  // shown while a long file is scanned
    CloseDataFile(file);
    // A file that cannot be written is found now, before a record is typed for it.
    OpenDataFileForWriting(file, state);
    TellJournalPutBack(con, file);
    const std::int64_t count = CountSlots(file);
    // Only the first 32000 slots take records, also in a longer file made elsewhere.
    while (!PastEnd(file) && scan_slot < kMaxSlots) {
      ++scan_slot;
      ReadSlot(file, state, scan_slot);
      if (IsFreeSlot(state.RecordBuffer)) {
        target_slot = scan_slot;
        break;
      }
    }
    // None of the first 32000 slots is free and the file does not end before them: nothing
    // more goes in.
    if (target_slot == 0 && !PastEnd(file)) {
      ShowMessage(con, "File at capacity.", 15, 4, Buttons::kOk);
      return;
    }
    // What the slot was when it was chosen, looked at again just before the record goes in.
    const SlotSeen seen = target_slot != 0 ? SlotSeen::Free() : SlotSeen::EndOfFile(file.Length());

    ShowForm(con, count);
    if (AskFields(con, state) == FormEnd::kQuitAsked) {
      if (ShowMessage(con, "Quit Adding? (Y/n)", 15, 3, Buttons::kYesNo) != Answer::kNo) return;
      con.SetViewport(kWorkTop, kWorkBottom);
      con.ClearViewport();
      con.ResetViewport();
      CloseDataFile(file);
      --scan_slot;  // the record typed next goes into the same slot
      continue;
    }
    con.WriteLine("");
    if (target_slot == 0) target_slot = scan_slot;
    try {
      WriteSlot(file, state, target_slot, seen);
    } catch (const PlatformError& e) {
      throw RecordNotStored(e);
    }
    if (scan_slot >= kMaxSlots) {
      ShowMessage(con, "File at capacity.", 15, 4, Buttons::kOk);
      return;
    }
    con.Tone(100, 0.5);
  }
}

/// A file that cannot be opened, read or written ends the adding, never the program; the
/// records stored before stay stored. Where another program had the file, the box says what
/// is not in it (`not_stored`, when a record typed was not stored).
void TellAddingEnded(Console& con, DataFile& file, const PlatformError& e, const char* not_stored) {
  CloseDataFileQuietly(file);
  MessageLines lines = OneLine(DataFileErrorMessage(e.number()));
  const bool shared = e.number() == error::kFileChanged || e.number() == error::kFileInUse;
  if (shared) lines[3] = not_stored;
  MessageBox(con, {.lines = lines, .fore = 14, .back = 4, .buttons = Buttons::kOk});
}

}  // namespace

void AddRecords(Console& con, ProgramState& state, DataFile& file) {
  con.SetColour(0, 7);
  con.WriteAt(kStatusRow, 1, Chars(80, 0));
  try {
    AddUntilDone(con, state, file);
    CloseDataFile(file);
  } catch (const RecordNotStored& e) {
    TellAddingEnded(con, file, e, "The record was not stored.");
  } catch (const PlatformError& e) {
    TellAddingEnded(con, file, e, "");
  }
  con.ResetViewport();
  con.SetColour(7, 1);
}

}  // namespace reelbox
