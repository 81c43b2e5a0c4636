#include "store/file_operations.hpp"

#include "console/platform_error.hpp"

namespace reelbox {

void OpenDataFile(ProgramState& state) { state.data_file.Open(state.CurrentPath); }

int CountSlots(ProgramState& state) { return state.data_file.CountSlots(); }

void ReadSlot(ProgramState& state, int k) { state.data_file.ReadSlot(k, state.RecordBuffer); }

bool PastEnd(const ProgramState& state) { return state.data_file.PastEnd(); }

void WriteSlot(ProgramState& state, int k) { state.data_file.WriteSlot(k, state.RecordBuffer); }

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
    default: return "Error! " + ErrorMessage(number);
  }
}

}  // namespace reelbox
