#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/data_file.hpp"
#include "store/item_record.hpp"
#include "store/journal.hpp"

namespace reelbox {

/// A change to a data file made in place, in the file that the path names: through a
/// symbolic link the file it points to, so that every hard link sees the change and owner,
/// group and mode stay as they are. Before a slot is first written, the bytes it covers are
/// kept, with the file's length, in the file's `Journal`, flushed to the disk, so that a
/// failure part way, and any later open after a stop that no program could catch (a kill,
/// a crash, a power cut), puts every byte back: without `Commit` the file is left exactly as
/// it was (a file that was missing is removed again, or, after a stop, left empty). The
/// file is held under an exclusive lock from the start to the end.
class DataFileUpdate {
 public:
  /// Starts the change of `path`. A missing file is made, empty (through a symbolic link
  /// that points nowhere yet, the file it points to). A file that the user may not write
  /// (by the real user's rights, as `access` tells: a read-only file, a read-only file
  /// system) is refused with "Permission denied" naming it, and so is anything but a regular
  /// file ("Bad file name"), before anything is written.
  explicit DataFileUpdate(const std::string& path);
  /// Without `Commit`: `Rollback`, any failure of it passed over.
  ~DataFileUpdate();
  DataFileUpdate(const DataFileUpdate&) = delete;
  DataFileUpdate& operator=(const DataFileUpdate&) = delete;

  /// The number of slots of the file.
  std::int64_t CountSlots() const { return file_.CountSlots(); }
  /// The file's length when the update began.
  std::uint64_t Length() const { return length_before_; }
  /// Reads slot `k`, as `DataFile::ReadSlot` does.
  void ReadSlot(std::int64_t k, ItemRecord& record) { file_.ReadSlot(k, record); }
  /// Reads slot `k` alone, as `DataFile::ReadSlotAlone` does.
  void ReadSlotAlone(std::int64_t k, ItemRecord& record) { file_.ReadSlotAlone(k, record); }
  /// What the opening of the file did about a journal left beside it, told once.
  JournalFound TakeJournalFound() { return file_.TakeJournalFound(); }
  /// Keeps in the journal, at once and flushed once, what the slots about to be written
  /// cover (within the file's length before; a slot past it only needs the length), so that
  /// the writes after it need no flush of their own.
  void WillWrite(const std::vector<std::int64_t>& slots);
  /// Writes slot `k` (within the file or right after its end), keeping first what it
  /// covers. Before the write it checks that the path still names the file and that nobody
  /// changed its length meanwhile ("File changed by another program").
  void WriteSlot(std::int64_t k, const ItemRecord& record) { WriteSlots(k, {&record, 1}); }
  /// Writes `records` into the slots from `first` on, one after another, in one write, as
  /// `WriteSlot` writes each.
  void WriteSlots(std::int64_t first, std::span<const ItemRecord> records);
  /// Flushes the change to the disk, removes the journal and ends the update; the file stays
  /// changed. When the flush fails, or another program has replaced or resized the file
  /// meanwhile, it throws and the change is still to be rolled back.
  void Commit();
  /// Puts back every byte written, the file's length (unless another program has given it
  /// a length of its own meanwhile) and its times, flushes that to the disk and ends the
  /// update; throws when the file could not be put back. After `Commit` it does nothing.
  void Rollback();

  /// Faults for tests: `write` and `writes_before` make a write fail part way (half the
  /// slot goes in first, as when a disk fills up), `flush` the flush of `Commit`.
  void InjectFaults(const DataFile::Faults& faults) { faults_ = faults; }

 private:
  void CheckStillTheFile() const;
  void Finish();

  std::string path_;
  std::string made_;  // the path of the file made, when it was missing; else empty
  DataFile file_;
  DataFile::Faults faults_;
  int writes_ = 0;
  std::uint64_t length_before_ = 0;
  std::uint64_t length_ = 0;              // the length the file has now, by this update's writes
  struct timespec file_times_[2] = {};    // when the file was read and changed last, before
  std::optional<Journal> journal_;        // made before the first write
  std::vector<std::int64_t> kept_slots_;  // sorted: the slots whose bytes are kept
  bool written_ = false;
  bool finished_ = false;
};

}  // namespace reelbox
