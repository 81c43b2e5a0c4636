#include "store/load_file.hpp"

#include <vector>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/getfile.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "widgets/message_box.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

// Shows the file-selection window and gives the path chosen. Its lists open on the current
// directory; when that cannot be read (removed from the shell, say), the reason is shown and
// they open on the start-up directory, or else on the root.
std::optional<std::string> ChooseFile(Console& con, ProgramState& state, forms::Desktop& desktop) {
  std::vector<std::string> elsewhere;  // where the lists open when the current directory fails
  for (const std::string& directory : {state.StartDirectory, std::string("/")}) {
    if (!directory.empty()) elsewhere.push_back(directory);
  }
  for (std::size_t next = 0;; ++next) {
    try {
      Getfile dialog(state, desktop);
      std::optional<std::string> chosen = dialog.Show();
      dialog.Unload();
      return chosen;
    } catch (const PlatformError& e) {
      if (next == 0) ShowError(con, FileErrorMessage(e.number()));
      // Not even the root can be read: the window cannot open, as if cancelled.
      if (next == elsewhere.size()) return std::nullopt;
      desktop.SetOpeningDirectory(elsewhere[next]);
    }
  }
}

}  // namespace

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
    TellJournalPutBack(con, file);
    if (CountSlots(file) > kMaxSlots) {
      con.WriteAt(kStatusRow, 1, Chars(80, 0));
      state.CurrentFile = kDefaultDataFile;
      state.CurrentPath = kDefaultDataFile;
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
  const std::optional<std::string> chosen = ChooseFile(con, state, desktop);
  if (chosen) state.CurrentPath = *chosen;
  // The header shows the name in the glyphs the file dialog showed it in.
  const std::size_t slash = state.CurrentPath.rfind('/');
  if (slash != std::string::npos)
    state.CurrentFile = Utf8ToCp437Shown(state.CurrentPath.substr(slash + 1));
  if (chosen) CheckDataFile(con, state, file, previous_file, previous_path);
}

}  // namespace reelbox
