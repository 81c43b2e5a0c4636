#pragma once

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

// The file operations through which every activity reaches the data file: the file the
// activity works through, `CurrentPath`, and `RecordBuffer`.

/// The data file in use could not be opened or made: a fault of the file whatever its
/// number, to be told as such (never as a printer's, never passed over).
class DataFileNotOpened : public PlatformError {
 public:
  explicit DataFileNotOpened(const PlatformError& cause) : PlatformError(cause) {}
};

/// Opens `CurrentPath` (created when missing, never truncated), holding `lock` on it while
/// it is open; a file that can only be read is opened for reading. A failure is thrown as
/// `DataFileNotOpened`.
void OpenDataFile(DataFile& file, const ProgramState& state, FileLock lock = FileLock::kNone);
/// Opens `CurrentPath` as `OpenDataFile` does, in a write session, for writing: a file that
/// cannot be written is an error at once.
void OpenDataFileForWriting(DataFile& file, const ProgramState& state);
/// The number of slots of the open file.
std::int64_t CountSlots(const DataFile& file);
/// Reads slot `k` into `RecordBuffer`.
void ReadSlot(DataFile& file, ProgramState& state, std::int64_t k);
/// True when the latest read found fewer than 360 bytes.
bool PastEnd(const DataFile& file);
/// Writes `RecordBuffer` into slot `k`, when the slot still holds what `seen` says.
void WriteSlot(DataFile& file, const ProgramState& state, std::int64_t k,
               const SlotSeen& seen = SlotSeen::Anything());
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
/// The one-line message for a failure of the data file in use, in the words of the
/// activities that work on it (ADD, SEARCH, PRINT Database), so that one fault gets one
/// answer in all three: as `FileErrorMessage`, with a bad file name spelt as PRINT Database
/// spells it, "Error! Bad File mode ".
std::string DataFileErrorMessage(int number);

}  // namespace reelbox
