#include "store/load_file.hpp"

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/getfile.hpp"
#include "widgets/cp437_text.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {

void ReportOpenFailure(ProgramState& state, int number) {
  if (number == error::kInputPastEnd || number == error::kBadFileName) {
    ShowError(state.console, FileErrorMessage(number));
  }
}

void CheckDataFile(ProgramState& state, const std::string& SavedFile,
                   const std::string& SavedPath) {
  try {
    CloseDataFile(state);
    OpenDataFile(state);
    if (CountSlots(state) > kMaxSlots) {
      state.console.WriteAt(25, 1, Chars(80, 0));
      state.CurrentFile = "VIDEO1.DAT";
      state.CurrentPath = "VIDEO1.DAT";
      ShowMessage(state.console, "File too large", 14, 3, Buttons::kOk);
    }
  } catch (const PlatformError& e) {
    ReportOpenFailure(state, e.number());
    // The next activity would meet the same failure: the file in use before comes back.
    state.CurrentFile = SavedFile;
    state.CurrentPath = SavedPath;
  }
  CloseDataFileQuietly(state);
}

void LoadDataFile(ProgramState& state) {
  state.console.MouseHide();
  forms::Desktop desktop(state.console);
  desktop.TakeBackdrop();
  const std::string SavedFile = state.CurrentFile;
  const std::string SavedPath = state.CurrentPath;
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
  if (chosen) CheckDataFile(state, SavedFile, SavedPath);
}

}  // namespace reelbox
