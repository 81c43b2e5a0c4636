#include "store/file_operations.hpp"

#include "console/platform_error.hpp"

namespace reelbox {

void OpenDataFile(ProgramState& state, FileLock lock) {
  state.data_file.Open(state.CurrentPath, lock);
}

void OpenDataFileForWriting(ProgramState& state) {
  state.data_file.OpenForWriting(state.CurrentPath);
}

std::int64_t CountSlots(ProgramState& state) {
  return state.data_file.CountSlots();
}

void ReadSlot(ProgramState& state, std::int64_t k) {
  state.data_file.ReadSlot(k, state.RecordBuffer);
}

bool PastEnd(const ProgramState& state) { return state.data_file.PastEnd(); }

void WriteSlot(ProgramState& state, std::int64_t k) {
  state.data_file.WriteSlot(k, state.RecordBuffer);
}

void CloseDataFile(ProgramState& state) { state.data_file.Close(); }

void CloseDataFileQuietly(ProgramState& state) {
  try {
    state.data_file.Close();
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

}  // namespace reelbox
