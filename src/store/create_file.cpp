#include "store/create_file.hpp"

#include <optional>
#include <string_view>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/load_file.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/dialogs.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

const std::string kPrompt = "Please input valid NEW\rDOS filename:\r\r[ENTER] alone to cancel";

// Names keep to what the systems data files are carried to accept in a file name: `/` and
// `\` separate directories there, and `*` and `?` would be read as a pattern by the file
// dialog. A name needs something before its full stop (one that begins with it is never
// listed), and blanks alone, removed, leave no name.
void RefuseUnportableName(const std::string& name) {
  constexpr std::string_view kRefused = "+;<>=[]|*?\"\\/";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      throw PlatformError(error::kBadFileName, name);
    }
  }
  if (name.empty() || name.front() == '.') throw PlatformError(error::kBadFileName, name);
}

}  // namespace

std::string FilenameProblem(const std::string& answer) {
  const std::size_t length = answer.size();
  std::size_t stop = 0;  // the position of the full stop, counted from 1; 0 for none
  for (std::size_t i = 1; i <= length; ++i) {
    if (length > 12) return "Filename too long";
    const char c = answer[i - 1];
    if (c == ',') return "No comma allowed in filename";
    if (c == '.') {
      if (stop != 0) return "Only one '.' allowed in filename";
      stop = i;
      if (length - stop > 3) return "Invalid filename format";
    }
  }
  if (stop == 0 && length > 8) return "Up to 8 letters allowed before '.'";
  return std::string();
}

void CreateNewDataFile(Console& con, ProgramState& state, DataFile& file) {
  const std::string previous_file = state.CurrentFile;
  const std::string previous_path = state.CurrentPath;
  forms::Desktop desktop(con);
  desktop.TakeBackdrop();
  const std::optional<std::string> typed = forms::InputBox(desktop, kPrompt, "Create New File");
  try {
    // Cancel (or Esc), Enter alone and a name that breaks the rules leave no name.
    std::string name;
    if (typed) {
      const std::string problem = FilenameProblem(*typed);
      if (problem.empty()) {
        name = *typed;
      } else {
        ShowMessage(con, problem, 14, 3, Buttons::kOk);
      }
    }
    // The name is typed in code page 437 and shown as typed; on the disk it is UTF-8.
    state.CurrentFile = name.empty() ? kDefaultDataFile : std::string(Trim(UpperAscii(name)));
    RefuseUnportableName(state.CurrentFile);
    state.CurrentPath = Cp437ToUtf8(state.CurrentFile);
  } catch (const PlatformError& e) {
    ReportOpenFailure(con, e.number());
    state.CurrentFile = previous_file;
    state.CurrentPath = previous_path;
    return;
  }
  // Opening creates the file when it is missing; the size check is that of a loaded file.
  CheckDataFile(con, state, file, previous_file, previous_path);
}

}  // namespace reelbox
