#include "app/main_frame.hpp"

#include "text/text.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {

void DrawMainFrame(Console& con, const ProgramState& state) {
  con.ResetViewport();
  con.SetColour(13, 1);
  con.ClearViewport();
  con.SetColour(1, 7);
  con.WriteAt(1, 1, Chars(80, 0));
  con.WriteAt(1, 1, std::string(26, ' ') + ">>  R E E L - B O X  <<");
  con.SetColour(15, 1);
  con.WriteAt(3, 1, "Current file: ");
  con.SetColour(7, 1);
  con.WriteAt(3, 15, state.CurrentFile);
  con.SetColour(15, 1);
  con.WriteAt(3, 30, "Current mode: ");
  con.WriteAt(3, 55, "Current time: ");
  con.SetColour(7, 1);
  con.WriteAt(3, 69, con.TimeText());
  con.SetColour(11, 1);
  con.WriteAt(2, 1, Chars(80, 205));
  con.WriteAt(4, 1, Chars(80, 205));
  con.WriteAt(24, 1, Chars(80, 196));
  con.SetColour(0, 7);
  con.WriteAt(kStatusRow, 1, Chars(80, 0));
}

}  // namespace reelbox
