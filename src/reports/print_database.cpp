#include "reports/print_database.hpp"

#include "console/platform_error.hpp"
#include "reports/catalogue.hpp"
#include "store/file_operations.hpp"
#include "widgets/message_box.hpp"
#include "widgets/printer_notes.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

/// The catalogue on the console's printer: each full page is handed on to the spooler before
/// the user is asked for the next one.
class PrinterPages : public CatalogueOutput {
 public:
  explicit PrinterPages(Console& con) : con_(con) {}
  void Write(std::string_view text) override { con_.PrinterWrite(text); }
  void WriteLine(std::string_view text = {}) override { con_.PrinterWriteLine(text); }
  void WriteData(std::string_view text) override { con_.PrinterWriteData(text); }
  void NextZone() override { con_.PrinterNextZone(); }
  bool PageDone() override {
    con_.PrinterFlush();
    const MessageLines lines = {"", "After page is done", "Choose [Y]es for next page",
                                "and insert new page,", "or [N]o to cancel printing"};
    return MessageBox(
               con_,
               {.lines = lines, .bottom = 15, .fore = 15, .back = 3, .buttons = Buttons::kYesNo}) !=
           Answer::kNo;
  }

 private:
  Console& con_;
};

void PrintCatalogue(Console& con, ProgramState& state, DataFile& file) {
  CloseDataFile(file);
  // Only read, but held while the user answers the prompts: other readers may print at
  // once, a window that may write keeps out meanwhile (its writes would have to wait).
  OpenDataFile(file, state, FileLock::kReadSession);
  TellJournalPutBack(con, file);
  const std::int64_t slot_count = CountSlots(file);

  const MessageLines question = {"", "", "Choose [Y]es if printer is ready", "Or [N]o to cancel"};
  if (MessageBox(con, {.lines = question, .fore = 14, .back = 3, .buttons = Buttons::kYesNo}) !=
      Answer::kYes) {
    CloseDataFile(file);
    return;
  }

  con.SetViewport(kWorkTop, kWorkBottom);
  const CatalogueHeading heading{state.DatabaseTitle, con.DateText(), state.CurrentFile,
                                 state.FieldLabels};
  PrinterPages printer(con);
  WriteCatalogue(
      heading, slot_count,
      [&](std::int64_t k) -> const ItemRecord& {
        ReadSlot(file, state, k);
        return state.RecordBuffer;
      },
      printer);
  CloseDataFile(file);
}

/// After a failure: what was printed before it still goes to the spooler; nothing more is
/// printed.
void EndAfterFailure(Console& con, DataFile& file) {
  CloseDataFileQuietly(file);
  try {
    con.PrinterEndJob();
  } catch (const PlatformError&) {
  }
}

void ShowPrintError(Console& con, const PlatformError& e) {
  if (IsPrinterError(e.number())) {
    // White on red, with what the spooler said on the rows below.
    ShowWrapped(con, "Printer error, Please Check", e.DeviceMessage(), 15, 4);
    return;
  }
  switch (e.number()) {
    case error::kInputPastEnd:
    case error::kBadFileName:
    case error::kPermissionDenied:
    case error::kFileInUse:
    case error::kFileChanged:
      // The data file could not be opened or read: said so, never passed over.
      ShowError(con, DataFileErrorMessage(e.number()));
      break;
    default: break;
  }
}

}  // namespace

void PrintDatabase(Console& con, ProgramState& state, DataFile& file) {
  con.SetPrinterDevice(state.PrinterDevice);
  con.SetViewport(kWorkTop, kWorkBottom);
  con.SetColour(15, 1);
  con.WriteLine("");
  con.WriteText("This option sends the contents of ");
  con.WriteText(state.CurrentFile);
  con.WriteLine(" to your printer.");
  con.ResetViewport();

  try {
    PrintCatalogue(con, state, file);
    // A spooler that refuses the job is a printer error like any other.
    ShowStoppedQueue(con, con.PrinterEndJob());
  } catch (const DataFileNotOpened& e) {
    EndAfterFailure(con, file);
    // The data file could not be opened or made: said so, as ADD and SEARCH say it.
    ShowError(con, DataFileErrorMessage(e.number()));
  } catch (const PlatformError& e) {
    EndAfterFailure(con, file);
    ShowPrintError(con, e);
  }
  con.ResetViewport();
}

}  // namespace reelbox
