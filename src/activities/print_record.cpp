#include "activities/print_record.hpp"

#include "console/platform_error.hpp"
#include "widgets/message_box.hpp"
#include "widgets/printer_notes.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {

void PrintCurrentRecord(Console& con, const ProgramState& state) {
  try {
    con.SetPrinterDevice(state.PrinterDevice);
    con.PrinterWriteLine("");
    con.PrinterWriteLine("");
    for (int i = 1; i <= kFieldCount; ++i) {
      con.PrinterWrite(" ");
      con.PrinterWrite(state.FieldLabels[static_cast<std::size_t>(i)]);
      con.PrinterNextZone();
      con.PrinterWrite(": ");
      con.PrinterWriteData(state.RecordBuffer.Field(i));
      con.PrinterWriteLine();
    }
    ShowStoppedQueue(con, con.PrinterEndJob());
  } catch (const PlatformError& e) {
    if (IsPrinterError(e.number())) ShowPrinterNotReady(con, e);
  }
  con.SetViewport(kWorkTop, kWorkBottom);
}

void ShowPrinterNotReady(Console& con, const PlatformError& failure) {
  ShowError(con, "Error! Printer not ready ", failure.DeviceMessage());
}

}  // namespace reelbox
