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
    state_.MessageLines.fill(std::string());
    state_.MessageLines[1] = "After page is done";
    state_.MessageLines[2] = "Choose [Y]es for next page";
    state_.MessageLines[3] = "and insert new page,";
    state_.MessageLines[4] = "or [N]o to cancel printing";
    MessageBox(state_, 10, 15, 15, 3, 0, 1, 0);
    return state_.BoxAnswer != "N";
  }

 private:
  ProgramState& state_;
};

void PrintCatalogue(ProgramState& state) {
  CloseDataFile(state);
  OpenDataFile(state, FileLock::kShared);  // only read: other readers may print at once
  const std::int64_t slot_count = CountSlots(state);

  state.MessageLines.fill(std::string());
  state.MessageLines[2] = "Choose [Y]es if printer is ready";
  state.MessageLines[3] = "Or [N]o to cancel";
  MessageBox(state, 10, 14, 14, 3, 0, 1, 0);
  if (state.BoxAnswer != "Y") {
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
  switch (e.number()) {
    case error::kOutOfPaper:
    case error::kDeviceFault:
    case error::kDeviceIoError:
    case error::kDeviceUnavailable:
      ShowFailure(state, "Printer error, Please Check", e, 15, 4);
      break;
    case error::kInputPastEnd:
      ShowMessage(state, "Error! File Corrupted", 14, 4, 0);
      break;
    case error::kBadFileName:
      ShowMessage(state, "Error! Bad File mode ", 14, 4, 0);
      break;
    case error::kPermissionDenied:
    case error::kFileInUse:
    case error::kFileChanged:
      // The data file could not be opened for reading: said so, never passed over.
      ShowMessage(state, FileErrorMessage(e.number()), 14, 4, 0);
      break;
    default:
      state.MessageLines.fill(std::string());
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
