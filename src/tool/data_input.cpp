#include "tool/data_input.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform_error.hpp"
#include "console/unique_fd.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {

std::string FileShown(const std::string& path) {
  return path == "-" ? std::string("standard input") : Shown(path);
}

std::string JournalPutBackNote(const std::string& name) {
  return name +
         ": an import that was stopped part way was undone; the file is as it was "
         "before it";
}

void OpenToRead(DataFile& file, const std::string& path, std::ostream& err) {
  if (path != "-") {
    file.OpenForReading(path);
    if (file.TakeJournalFound() == JournalFound::kPutBack) {
      err << "reelbox-data: " << JournalPutBackNote(FileShown(path)) << "\n";
    }
    return;
  }
  UniqueFd input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!input) ThrowErrno(errno, FileShown(path));
  file.OpenForReading(std::move(input), FileShown(path));
}

}  // namespace reelbox::tool
