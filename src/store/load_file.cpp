#include "store/load_file.hpp"

#include "console/platform_error.hpp"
#include "console/text.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/getfile.hpp"
#include "widgets/message_box.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {

void ReportOpenFailure(Console& con, int number) {
  if (number == error::kInputPastEnd || number == error::kBadFileName) {
    ShowError(con, FileErrorMessage(number));
  }
}

void CheckDataFile(Console& con, ProgramState& state, DataFile& file,
                   const std::string& previous_file, const std::string& previous_path) {
  try {
    CloseDataFile(file);
    OpenDataFile(file, state);
    if (CountSlots(file) > kMaxSlots) {
      con.WriteAt(kStatusRow, 1, Chars(80, 0));
      state.CurrentFile = "VIDEO1.DAT";
      state.CurrentPath = "VIDEO1.DAT";
      ShowMessage(con, "File too large", 14, 3, Buttons::kOk);
    }
  } catch (const PlatformError& e) {
    ReportOpenFailure(con, e.number());
    // The next activity would meet the same failure: the file in use before comes back.
    state.CurrentFile = previous_file;
    state.CurrentPath = previous_path;
  }
  CloseDataFileQuietly(file);
}

void LoadDataFile(Console& con, ProgramState& state, DataFile& file) {
  con.MouseHide();
  forms::Desktop desktop(con);
  desktop.TakeBackdrop();
  const std::string previous_file = state.CurrentFile;
  const std::string previous_path = state.CurrentPath;
  std::optional<std::string> chosen;
  try {
    Getfile dialog(state, desktop);
    chosen = dialog.Show();
    dialog.Unload();
  } catch (const PlatformError&) {
    // Not even the current directory can be read: the window cannot open, as if cancelled.
    chosen.reset();
  }
  if (chosen) state.CurrentPath = *chosen;
  const std::size_t slash = state.CurrentPath.rfind('/');
  if (slash != std::string::npos) state.CurrentFile = state.CurrentPath.substr(slash + 1);
  if (chosen) CheckDataFile(con, state, file, previous_file, previous_path);
}

}  // namespace reelbox
