#include "store/file_operations.hpp"

#include "console/platform_error.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {

void OpenDataFile(DataFile& file, const ProgramState& state, FileLock lock) {
  try {
    file.Open(state.CurrentPath, lock);
  } catch (const PlatformError& e) {
    throw DataFileNotOpened(e);
  }
}

void OpenDataFileForWriting(DataFile& file, const ProgramState& state) {
  try {
    file.OpenForWriting(state.CurrentPath);
  } catch (const PlatformError& e) {
    throw DataFileNotOpened(e);
  }
}

std::int64_t CountSlots(const DataFile& file) { return file.CountSlots(); }

void ReadSlot(DataFile& file, ProgramState& state, std::int64_t k) {
  file.ReadSlot(k, state.RecordBuffer);
}

bool PastEnd(const DataFile& file) { return file.PastEnd(); }

void WriteSlot(DataFile& file, const ProgramState& state, std::int64_t k, const SlotSeen& seen) {
  file.WriteSlot(k, state.RecordBuffer, seen);
}

void CloseDataFile(DataFile& file) { file.Close(); }

void TellJournalPutBack(Console& con, DataFile& file) {
  if (file.TakeJournalFound() != JournalFound::kPutBack) return;
  MessageBox(
      con,
      {.lines = {"", "", "An unfinished import was undone:", "the file is as it was before it."},
       .fore = 14,
       .back = 3,
       .buttons = Buttons::kOk});
}

void CloseDataFileQuietly(DataFile& file) {
  try {
    file.Close();
  } catch (const PlatformError&) {
  }
}

std::string FileErrorMessage(int number) {
  switch (number) {
    case error::kDiskFull: return "Insufficient Drive Space";
    case error::kInputPastEnd: return "Error! File Corrupted";
    case error::kBadFileName: return "Error! Bad file mode/name";
    case error::kPermissionDenied: return "Error! Permission denied";
    case error::kPathNotFound: return "Error! Path not found";
    case error::kPathFileAccess: return "Error! Path/File access error";
    case error::kDiskNotReady: return "Error! Disk not ready";
    case error::kFileChanged:
    case error::kFileInUse: return ErrorMessage(number);
    default: return "Error! " + ErrorMessage(number);
  }
}

std::string DataFileErrorMessage(int number) {
  if (number == error::kBadFileName) return "Error! Bad File mode ";
  return FileErrorMessage(number);
}

}  // namespace reelbox
