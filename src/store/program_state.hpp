#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "store/item_record.hpp"

namespace reelbox {

/// The data file in use when no other is: at start-up, and after CREATE gave no name or a
/// loaded file was too large.
inline constexpr char kDefaultDataFile[] = "VIDEO1.DAT";
/// The title of the collection, as the printed catalogue and the files made of it give it.
inline constexpr char kDatabaseTitle[] = "Video Collection";

/// The program-wide state, created at start-up and handed to every activity: the data file
/// in use, the start-up directory, the one record in memory, what the file dialog keeps from
/// one opening to the next, and the fixed captions and names. Its fields carry the names the
/// whole program knows them by (`CurrentFile`, `RecordBuffer`, ...). The six fields of a
/// record are numbered 1 to 6 throughout the program, so the arrays indexed by field number
/// keep element 0 unused: `FieldLabels[1]` is "Title".
struct ProgramState {
  /// Captions of the six fields of a record (elements 1 to 6).
  std::array<std::string, 7> FieldLabels{
      std::string(kFieldCaptions[0]), std::string(kFieldCaptions[1]),
      std::string(kFieldCaptions[2]), std::string(kFieldCaptions[3]),
      std::string(kFieldCaptions[4]), std::string(kFieldCaptions[5]),
      std::string(kFieldCaptions[6])};
  /// How the sixth field is treated: always "M", an amount of at most 7 characters.
  std::string ValueKind = "M";
  /// Name of the data file in use as the screen and the printer show it: code page 437 text,
  /// the last part of `CurrentPath` shown by `Utf8ToCp437Shown` (its UTF-8 characters as their
  /// glyphs, "?" for what the code page cannot show), or the name as typed into CREATE.
  std::string CurrentFile = kDefaultDataFile;
  /// Path under which the data file is opened: the bytes the file system takes, in UTF-8
  /// (a name chosen in the file dialog exactly as the directory holds it).
  std::string CurrentPath = kDefaultDataFile;
  /// Title of the collection in the printed catalogue.
  std::string DatabaseTitle = kDatabaseTitle;
  /// The printer device name.
  std::string PrinterDevice = "LPT1";
  /// The current directory when the program started, and its drive.
  std::string StartDirectory;
  std::string StartDrive;

  /// The one record in memory: every slot read fills it, every slot write stores it.
  ItemRecord RecordBuffer{};
  /// What last filled the file-selection dialog's filename box; kept between openings.
  std::int16_t TextSource = 0;
  /// The directory the file-selection dialog last stood in on each drive (by its mount
  /// point) during this run; choosing the drive again goes back there.
  std::map<std::string, std::string> DriveDirectories;
};

}  // namespace reelbox
