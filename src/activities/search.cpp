#include "activities/search.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "activities/print_record.hpp"
#include "activities/record_browser.hpp"
#include "activities/search_match.hpp"
#include "console/platform_error.hpp"
#include "store/file_operations.hpp"
#include "text/amount.hpp"
#include "text/text.hpp"
#include "widgets/menu_box.hpp"
#include "widgets/message_box.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

/// A slot could not be read: the scan goes on with the next one.
class SlotReadFailed : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

constexpr std::int32_t kWholeTotalLimit = 2000000000;

/// The search activity's state and steps.
class Search {
 public:
  Search(Console& con, ProgramState& state, DataFile& file)
      : con_(con), state_(state), file_(file) {}

  /// Asks the category and the text; false when the user chose "QUIT to Main".
  bool Ask();
  /// Prepares the scan: counts the slots and arms F10.
  void Prepare();
  /// Scans from the first slot (or goes on after a slot that failed), then the final screen.
  void Scan(bool go_on);
  /// Tells a failure of the data file in the words of the file (not of the printer), as ADD
  /// and PRINT Database tell it: the file could not be opened, or a slot read.
  void TellInTheFilesWords(const PlatformError& e);
  /// Tells that a change in the browser could not be saved.
  void TellNotSaved(const SlotWriteFailed& e);
  /// Any other failure (the printer's, the file's); true when the scan goes on with the next
  /// slot.
  bool Trap(const PlatformError& e);
  /// Closes the file, hides the pointer, disarms F10.
  void Leave();

 private:
  enum class End { kFinalScreen, kLimitReached, kQuit };
  /// After a slot: the next one, a fresh read (the browser ran: the file may have changed),
  /// or the end of the scan.
  enum class Next { kSlot, kRead, kLimitReached, kQuit };
  End ScanSlots();
  Next TestSlot(RecordView slot);
  void StartScan();
  void ProgressLine();
  void ShowProgress();
  void TakeSlotReadLast();
  void CatchUp();
  void EndOfFile();
  void FinalScreen();
  bool LimitReached();

  Console& con_;
  ProgramState& state_;
  DataFile& file_;
  int category_ = 0;
  std::string text_;
  std::optional<SearchMatcher> matcher_;  // the rule for category_ and text_
  std::string progress_;                  // the progress line, its storage kept from slot to slot
  std::optional<std::int64_t> progress_due_;  // the slot whose progress line is not drawn yet
  // The slot read last where it lies in the file's read-ahead, while `RecordBuffer` does
  // not hold it yet.
  std::optional<RecordView> slot_in_place_;
  std::int64_t slot_count_ = 0;
  /// The slot read last.
  std::int64_t record_number_ = 0;
  FieldTexts fields_;
  bool matched_ = false;
  bool over_limit_ = false;  // an amount did not fit the totals
  ViewedTotals totals_;
};

bool Search::Ask() {
  con_.SetColour(15, 7);
  con_.WriteAt(kStatusRow, 1, Chars(80, 0));
  con_.SetColour(0, 7);
  con_.WriteAt(kStatusRow, 1, "Select a search category");
  const Menu menu{.first_row = 10,
                  .title = "Search Menu",
                  .highlight_fore = 15,
                  .highlight_back = 1,
                  .items = {state_.FieldLabels[1], state_.FieldLabels[2], state_.FieldLabels[3],
                            state_.FieldLabels[4], state_.FieldLabels[5], "QUIT to Main"}};
  const int choice = MenuBox(con_, menu);
  if (choice == 6) return false;
  con_.SetColour(std::nullopt, 7);
  con_.WriteAt(kStatusRow, 1, Chars(80, 0));
  category_ = choice;

  con_.SetColour(14, 1);
  con_.MoveCursor(19, 1);
  con_.WriteLine("[ENTER] alone to view ALL records");
  con_.SetColour(7, 0);
  con_.WriteAt(18, 35, Chars(45, 0));
  con_.SetColour(14, 1);
  con_.WriteAt(18, 1, "Enter string to be searched for:  ");
  con_.SetColour(14, 0);
  con_.MoveCursor(18, 35);
  text_ = con_.ReadLine("");
  matcher_.emplace(category_, text_);
  return true;
}

void Search::Prepare() {
  con_.SetColour(0, 7);
  con_.WriteAt(kStatusRow, 26, "[F10] to print current record");
  con_.SetViewport(kWorkTop, kWorkBottom);
  con_.SetColour(0, 0);
  con_.ClearViewport();
  con_.SetColour(14, 0);
  con_.WriteAt(19, 1, "Searching . . .");
  con_.WriteText(NumberText(0));
  con_.WriteText("   ");
  OpenDataFile(file_, state_);
  TellJournalPutBack(con_, file_);
  slot_count_ = CountSlots(file_);
  CloseDataFile(file_);
  // The console gives the interrupted code its screen back, the pointer's state included.
  con_.ArmKeyTrap(keys::kF10, [this] { PrintCurrentRecord(con_, state_); });
}

void Search::ProgressLine() {
  // Noted once a slot and drawn only when it can be seen (`ShowProgress`): each line covers
  // the one before it, as slot numbers only grow between two drawings, so the screen is the
  // same as with every line drawn.
  progress_due_ = record_number_;
}

void Search::ShowProgress() {
  if (!progress_due_) return;
  // One text, built in storage kept from slot to slot (it fits the row from column 1, so it
  // lands exactly as its three parts written one after the other).
  con_.SetColour(14, 0);
  progress_.assign("Searching . . .");
  AppendNumberText(progress_, *progress_due_);
  progress_ += "  ";
  progress_due_.reset();
  con_.WriteAt(19, 1, progress_);
}

void Search::TakeSlotReadLast() {
  if (!slot_in_place_) return;
  std::copy_n(slot_in_place_->bytes().begin(), kSlotSize, state_.RecordBuffer.bytes.begin());
  slot_in_place_.reset();
}

void Search::CatchUp() {
  // Before the console can show anything or hand the record to anyone (a frame, the key
  // trap's handler, a box, the browser, the end), the screen and `RecordBuffer` are as if
  // every slot had been read into it and every progress line drawn.
  TakeSlotReadLast();
  ShowProgress();
}

bool Search::LimitReached() {
  if (!over_limit_ && totals_.ViewedWholeTotal < kWholeTotalLimit) return false;
  CatchUp();
  matched_ = false;
  MessageBox(con_, {.lines = OneLine("Numeric Limit Exceeded"),
                    .fore = 14,
                    .back = 4,
                    .buttons = Buttons::kOk,
                    .shadow = false});
  return true;
}

Search::End Search::ScanSlots() {
  // The slots are read a run at a time (what one read ahead brings in, some tens of
  // microseconds of scanning) and tested where they lie; only a match is copied into
  // `RecordBuffer` for the browser. The progress line, the clock and the key trap are looked
  // after once a run, at the start, after the browser and at the end.
  for (;;) {
    CatchUp();
    con_.ServiceKeyTrap();  // shows a frame when one is due
    if (record_number_ == slot_count_) return End::kFinalScreen;
    const std::int64_t first = record_number_ + 1;
    std::span<const std::uint8_t> run;
    bool cut_off = false;
    try {
      run = file_.ReadSlotsInPlace(first, slot_count_ - record_number_);
      // A slot that is not whole in the file is read with zero bytes for what it lacks; one
      // that the file no longer has at all (another program cut it short since the slots
      // were counted) is never shown as a record.
      if (run.empty()) cut_off = first > CountSlots(file_);
      if (run.empty() && !cut_off) ReadSlot(file_, state_, first);
    } catch (const PlatformError& e) {
      matched_ = false;
      record_number_ = first;
      throw SlotReadFailed(e.number(), e.what());
    }
    if (cut_off) throw PlatformError(error::kFileChanged, "the data file was cut short");
    Next next = Next::kSlot;
    if (run.empty()) {
      matched_ = false;
      record_number_ = first;
      next = TestSlot(state_.RecordBuffer);
    }
    for (std::size_t at = 0; at < run.size() && next == Next::kSlot; at += kSlotSize) {
      matched_ = false;
      ++record_number_;
      slot_in_place_.emplace(run.subspan(at).first<kSlotSize>());
      next = TestSlot(*slot_in_place_);
    }
    if (next == Next::kLimitReached) return End::kLimitReached;
    if (next == Next::kQuit) return End::kQuit;
  }
}

Search::Next Search::TestSlot(RecordView slot) {
  // Most slots of a long file match nothing: only a match has its six field texts taken for
  // the browser.
  if (MarkedRemoved(slot)) {
    ProgressLine();
    return Next::kSlot;
  }
  Next next = Next::kSlot;
  if (matcher_->Matches(slot)) {
    CatchUp();
    // Shown only as the file holds it now: a slot read ahead that another program has
    // changed since is read again (and tested again) first.
    if (!file_.StillAsReadAhead(record_number_)) {
      --record_number_;
      return Next::kRead;
    }
    fields_ = SearchFieldTexts(state_.RecordBuffer);
    matched_ = true;
    if (!totals_.Add(AmountOf(fields_[6]))) {
      over_limit_ = true;
    } else {
      const BrowseOutcome outcome =
          BrowseMatch(con_, state_, file_, record_number_, fields_, totals_.ViewedTotal);
      if (outcome == BrowseOutcome::kQuit) return Next::kQuit;
      // The user may have been a long time in the browser: the slots after it are read
      // afresh, not from what was read ahead before.
      file_.DropReadAhead();
      if (outcome == BrowseOutcome::kSkip) return Next::kRead;
      if (outcome == BrowseOutcome::kRescan) {
        StartScan();
        return Next::kRead;
      }
      next = Next::kRead;
    }
  }
  if (LimitReached()) return Next::kLimitReached;
  ProgressLine();
  return next;
}

/// Closes the data file; after a removal, a failure to flush is a change not saved.
void CloseAfterScan(DataFile& file) {
  try {
    CloseDataFile(file);
  } catch (const PlatformError& e) {
    throw SlotWriteFailed(e, "The record was not removed.");
  }
}

void Search::EndOfFile() {
  con_.SetColour(std::nullopt, 0);
  con_.WriteAt(19, 1, Chars(80, 0));
  CloseAfterScan(file_);
  if (!matched_) {
    con_.SetColour(12);
    con_.WriteText("   ");
    con_.SetColour(10);
    con_.WriteText(text_);
    con_.SetColour(12);
    con_.WriteText(" = no more matches in ");
    con_.WriteText(state_.CurrentFile);
    con_.WriteLine(" database");
  }
}

void Search::FinalScreen() {
  con_.SetColour(7, 0);
  con_.WriteAt(17, 1, Chars(80, 0));
  con_.WriteAt(18, 1, Chars(80, 0));
  if (matched_) {
    con_.SetColour(28, 0);
    con_.MoveCursor(18, 1);
    con_.WriteLine("** No More Matches **");
  }
  CloseAfterScan(file_);
  con_.ResetViewport();
  con_.Tone(1500, 1);
  con_.SetColour(16, 7);
  con_.WriteAt(kStatusRow, 1, Chars(80, 0));
  con_.WriteAt(kStatusRow, 1, "Press Any Key to return to main menu...");
  con_.WaitKey();
}

/// The start of a scan, also after a saved edit: totals at 0, from slot 1, the file open.
void Search::StartScan() {
  totals_ = ViewedTotals{};
  over_limit_ = false;
  record_number_ = 0;
  // Held in a write session while the records are browsed: the browser may write.
  OpenDataFile(file_, state_, FileLock::kWriteSession);
  TellJournalPutBack(con_, file_);
}

void Search::Scan(bool go_on) {
  if (!go_on) StartScan();
  const End end = ScanSlots();
  if (end == End::kQuit) {
    CloseAfterScan(file_);  // a removal that cannot be flushed is reported here too
    return;
  }
  if (end == End::kFinalScreen) EndOfFile();
  FinalScreen();
}

void Search::TellInTheFilesWords(const PlatformError& e) {
  ShowError(con_, DataFileErrorMessage(e.number()));
}

void Search::TellNotSaved(const SlotWriteFailed& e) {
  // A change that could not be saved is always reported; where another program had the
  // file, the box says that the change is not in it.
  const int number = e.number();
  if (number == error::kDiskFull) con_.Tone(100, 1);
  MessageLines lines = OneLine(DataFileErrorMessage(number));
  if (number == error::kFileChanged || number == error::kFileInUse) lines[3] = e.undone();
  MessageBox(con_, {.lines = lines, .fore = 14, .back = 4, .buttons = Buttons::kOk});
}

bool Search::Trap(const PlatformError& e) {
  const int number = e.number();
  if (IsPrinterError(number)) {
    ShowPrinterNotReady(con_, e);
    return true;
  }
  // A data file that cannot be used (a full disk, a file cut short, no permission, in use by
  // another program, ...) is said so before the menu comes back.
  if (number == error::kDiskFull) con_.Tone(100, 1);
  TellInTheFilesWords(e);
  return false;
}

void Search::Leave() {
  CloseDataFileQuietly(file_);
  con_.MouseHide();
  // F10 prints only while records are searched, not in later activities.
  con_.DisarmKeyTrap();
}

}  // namespace

void SearchActivity(Console& con, ProgramState& state, DataFile& file) {
  Search search(con, state, file);
  bool scanning = false;
  bool go_on = false;
  for (;;) {
    bool next_slot = false;  // after a failure told: the scan goes on with the next slot
    try {
      if (!scanning) {
        if (!search.Ask()) break;
        search.Prepare();
        scanning = true;
      }
      search.Scan(go_on);
      break;
    } catch (const DataFileNotOpened& e) {
      search.TellInTheFilesWords(e);
    } catch (const SlotReadFailed& e) {
      search.TellInTheFilesWords(e);
      next_slot = true;
    } catch (const SlotWriteFailed& e) {
      search.TellNotSaved(e);
    } catch (const PlatformError& e) {
      next_slot = search.Trap(e);
    }
    if (!scanning || !next_slot) break;
    go_on = true;
    con.SetViewport(kWorkTop, kWorkBottom);
  }
  search.Leave();
}

}  // namespace reelbox
