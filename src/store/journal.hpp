#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/unique_fd.hpp"

namespace reelbox {

/// The journal of an update of many slots: beside the data file (the file a symbolic link
/// leads to), under the file's name with "-journal" after it, it holds the file's length
/// before the update and the bytes of every slot the update overwrites, each part flushed to
/// the disk before a byte it covers is written. It goes when the update is committed; a
/// journal found later belongs to an update that was stopped part way (a crash, a kill, a
/// power cut), and putting its bytes back gives the file as it was before that update.
///
/// The journal is a header and blocks, each with a checksum that chains it to the one
/// before: a block torn by a crash while it was written fails its checksum, and since no
/// slot is written before its block is flushed, the slots it names were not touched.
class Journal {
 public:
  /// The bytes of the file at `offset` before the update.
  struct Piece {
    off_t offset;
    std::string bytes;
  };

  /// Where the journal of the data file `path` lies: beside the file a chain of symbolic
  /// links from `path` ends at.
  static std::string PathFor(const std::string& path);

  /// Starts the journal of the data file at `path`, open on `data_fd` and held under an
  /// exclusive lock, whose length is `length_before`: made with the file's owner, group and
  /// mode, its header flushed and its directory entry synced. A journal left there (only
  /// possible for a file that the update made) is replaced. Fails, saying why, where it
  /// cannot be made (a directory the user may not write).
  Journal(const std::string& path, int data_fd, std::uint64_t length_before);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  /// Adds the bytes that writes are about to cover, and flushes them to the disk.
  void Add(const std::vector<Piece>& pieces);
  /// Puts back into `data_fd` every byte kept and (with `length`) the length before, and
  /// flushes the file. Throws when the file could not be put back; the journal stays.
  void PutBack(int data_fd, bool length);
  /// Removes the journal (the update is committed or put back) and syncs its directory.
  void Remove();
  /// The journal's path.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  UniqueFd fd_;
  std::uint64_t length_before_;
  std::uint64_t chain_ = 0;  // the checksum of the last block written
};

/// What opening a data file did about a journal left beside it.
enum class JournalFound {
  kNone,       // there was none (or an update still running holds the file)
  kPutBack,    // a stopped update was undone: the file is as it was before it
  kDiscarded,  // a journal torn while it was made: the file had not been touched; it went
};

/// Looks for the journal of the data file at `path` and, when there is one and no other
/// program holds the file (an update still running holds it), puts its bytes back under an
/// exclusive lock of the file, flushes the file and removes the journal. Throws when a whole
/// journal is there but the file cannot be put back (by a user who may not write the file,
/// or remove the journal): the file is then left as the stopped update left it, and nothing
/// should read it before it is put back.
JournalFound PutBackJournal(const std::string& path);

/// Where a chain of symbolic links from `path` ends: `path` itself when it is no link.
std::string LinkTarget(const std::string& path);

}  // namespace reelbox
