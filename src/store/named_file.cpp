#include "store/named_file.hpp"

#include <string_view>

#include "console/platform_error.hpp"
#include "store/file_operations.hpp"
#include "store/load_file.hpp"
#include "text/cp437.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

// The path the file dialog would have given: a relative one made absolute within the start-up
// directory, without the leading "./" steps.
std::string AsChosen(const ProgramState& state, const std::string& path) {
  if (path.empty() || path.front() == '/' || state.StartDirectory.empty()) return path;
  std::string_view rest = path;
  while (rest.substr(0, 2) == "./") {
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  std::string directory = state.StartDirectory;
  if (directory.back() != '/') directory += '/';
  return directory + std::string(rest);
}

}  // namespace

FileInUse NameDataFile(ProgramState& state, const std::string& path) {
  FileInUse before{state.CurrentFile, state.CurrentPath};
  state.CurrentPath = AsChosen(state, path);
  // The header shows the name in the glyphs the file dialog would have shown it in.
  state.CurrentFile = Utf8ToCp437Shown(state.CurrentPath.substr(state.CurrentPath.rfind('/') + 1));
  return before;
}

void CheckNamedDataFile(Console& con, ProgramState& state, DataFile& file,
                        const FileInUse& before) {
  int refused = 0;
  try {
    // Only read: a missing file is not made.
    file.OpenForReading(state.CurrentPath, FileLock::kNone);
  } catch (const PlatformError& e) {
    refused = e.number();
  }
  // An unfinished import that this first open undid is told here, as every open tells it.
  TellJournalPutBack(con, file);
  CloseDataFileQuietly(file);
  if (refused != 0) {
    ShowError(con, FileErrorMessage(refused));
    state.CurrentFile = before.file;
    state.CurrentPath = before.path;
    return;
  }
  CheckDataFile(con, state, file, before.file, before.path);
}

}  // namespace reelbox
