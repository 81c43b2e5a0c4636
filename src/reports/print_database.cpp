#include "reports/print_database.hpp"

#include "console/platform_error.hpp"
#include "reports/catalogue.hpp"
#include "store/file_operations.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

/// The catalogue on the console's printer: each full page is handed on to the spooler before
/// the user is asked for the next one.
class PrinterPages : public CatalogueOutput {
 public:
  explicit PrinterPages(ProgramState& state) : state_(state) {}
  void Write(std::string_view text) override { state_.console.PrinterWrite(text); }
  void WriteLine(std::string_view text = {}) override { state_.console.PrinterWriteLine(text); }
  void WriteData(std::string_view text) override { state_.console.PrinterWriteData(text); }
  void NextZone() override { state_.console.PrinterNextZone(); }
  bool PageDone() override {
    state_.console.PrinterFlush();
    const MessageLines lines = {"", "After page is done", "Choose [Y]es for next page",
                                "and insert new page,", "or [N]o to cancel printing"};
    return MessageBox(state_.console, {.lines = lines,
                                       .bottom = 15,
                                       .fore = 15,
                                       .back = 3,
                                       .buttons = Buttons::kYesNo}) != Answer::kNo;
  }

 private:
  ProgramState& state_;
};

void PrintCatalogue(ProgramState& state) {
  CloseDataFile(state);
  OpenDataFile(state, FileLock::kShared);  // only read: other readers may print at once
  const std::int64_t slot_count = CountSlots(state);

  const MessageLines question = {"", "", "Choose [Y]es if printer is ready", "Or [N]o to cancel"};
  if (MessageBox(state.console,
                 {.lines = question, .fore = 14, .back = 3, .buttons = Buttons::kYesNo}) !=
      Answer::kYes) {
    CloseDataFile(state);
    return;
  }

  state.console.SetViewport(5, 23);
  const CatalogueHeading heading{state.DatabaseTitle, state.console.DateText(), state.CurrentFile,
                                 state.FieldLabels};
  PrinterPages printer(state);
  WriteCatalogue(
      heading, slot_count,
      [&state](std::int64_t k) -> const ItemRecord& {
        ReadSlot(state, k);
        return state.RecordBuffer;
      },
      printer);
  CloseDataFile(state);
}

void ShowPrintError(ProgramState& state, const PlatformError& e) {
  if (IsPrinterError(e.number())) {
    // White on red, with what the spooler said on the row below.
    MessageLines lines = OneLine("Printer error, Please Check");
    lines[3] = DeviceMessageLine(e.DeviceMessage());
    MessageBox(state.console, {.lines = lines, .fore = 15, .back = 4, .buttons = Buttons::kOk});
    return;
  }
  switch (e.number()) {
    case error::kInputPastEnd:
      ShowError(state.console, "Error! File Corrupted");
      break;
    case error::kBadFileName:
      ShowError(state.console, "Error! Bad File mode ");
      break;
    case error::kPermissionDenied:
    case error::kFileInUse:
    case error::kFileChanged:
      // The data file could not be opened for reading: said so, never passed over.
      ShowError(state.console, FileErrorMessage(e.number()));
      break;
    default:
      break;
  }
}

}  // namespace

void PrintDatabase(ProgramState& state) {
  Console& con = state.console;
  con.SetPrinterDevice(state.PrinterDevice);
  con.SetViewport(5, 23);
  con.SetColour(15, 1);
  con.WriteLine("");
  con.WriteText("This option sends the contents of ");
  con.WriteText(state.CurrentFile);
  con.WriteLine(" to your printer.");
  con.ResetViewport();

  try {
    PrintCatalogue(state);
    // A spooler that refuses the job is a printer error like any other.
    con.PrinterEndJob();
  } catch (const PlatformError& e) {
    // What was printed before the failure still goes to the spooler; nothing more is printed.
    CloseDataFileQuietly(state);
    try {
      con.PrinterEndJob();
    } catch (const PlatformError&) {
    }
    ShowPrintError(state, e);
  }
  con.ResetViewport();
}

}  // namespace reelbox
