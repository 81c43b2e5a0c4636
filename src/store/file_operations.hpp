#pragma once

#include <cstdint>
#include <string>

#include "app/program_state.hpp"

namespace reelbox {

// The file operations through which every activity reaches the data file: the one handle
// in the program-wide state, `CurrentPath`, and `RecordBuffer`.

/// Opens `CurrentPath` (created when missing, never truncated), holding `lock` on it while
/// it is open; a file that can only be read is opened for reading.
void OpenDataFile(ProgramState& state, FileLock lock = FileLock::kNone);
/// Opens `CurrentPath` as `OpenDataFile` does, under an exclusive lock, for writing: a file
/// that cannot be written is an error at once.
void OpenDataFileForWriting(ProgramState& state);
/// The number of slots of the open file.
std::int64_t CountSlots(ProgramState& state);
/// Reads slot `k` into `RecordBuffer`.
void ReadSlot(ProgramState& state, std::int64_t k);
/// True when the latest read found fewer than 360 bytes.
bool PastEnd(const ProgramState& state);
/// Writes `RecordBuffer` into slot `k`.
void WriteSlot(ProgramState& state, std::int64_t k);
/// Closes the file (flushed to the disk); closing a file that is not open does nothing.
void CloseDataFile(ProgramState& state);
/// Closes the file after a failure, when a second failure no longer matters.
void CloseDataFileQuietly(ProgramState& state);

/// The one-line message for a failed file operation, in the words of the file activities:
/// "Insufficient Drive Space", "Error! File Corrupted", "Error! Bad file mode/name", ...
std::string FileErrorMessage(int number);

}  // namespace reelbox
