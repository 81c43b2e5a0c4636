#pragma once

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

// The file operations through which every activity reaches the data file: the file the
// activity works through, `CurrentPath`, and `RecordBuffer`.

/// Opens `CurrentPath` (created when missing, never truncated), holding `lock` on it while
/// it is open; a file that can only be read is opened for reading.
void OpenDataFile(DataFile& file, const ProgramState& state, FileLock lock = FileLock::kNone);
/// Opens `CurrentPath` as `OpenDataFile` does, under an exclusive lock, for writing: a file
/// that cannot be written is an error at once.
void OpenDataFileForWriting(DataFile& file, const ProgramState& state);
/// The number of slots of the open file.
std::int64_t CountSlots(const DataFile& file);
/// Reads slot `k` into `RecordBuffer`.
void ReadSlot(DataFile& file, ProgramState& state, std::int64_t k);
/// True when the latest read found fewer than 360 bytes.
bool PastEnd(const DataFile& file);
/// Writes `RecordBuffer` into slot `k`.
void WriteSlot(DataFile& file, const ProgramState& state, std::int64_t k);
/// Closes the file (flushed to the disk); closing a file that is not open does nothing.
void CloseDataFile(DataFile& file);
/// Tells in a message box, once, when opening the file undid an import that was stopped
/// part way (its journal was put back): the file is as it was before that import.
void TellJournalPutBack(Console& con, DataFile& file);
/// Closes the file after a failure, when a second failure no longer matters.
void CloseDataFileQuietly(DataFile& file);

/// The one-line message for a failed file operation, in the words of the file activities:
/// "Insufficient Drive Space", "Error! File Corrupted", "Error! Bad file mode/name", ...
std::string FileErrorMessage(int number);

}  // namespace reelbox
