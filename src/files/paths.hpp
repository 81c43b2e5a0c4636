#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelbox {

// The file system as the program reads it: paths, what a directory holds, the order of names
// and the patterns that choose them. The file lists of the forms layer, the file dialog and
// reelbox-data share these. Paths use "/"; the root "/" plays the part of a drive root.

/// True when `pattern` holds a wildcard (an asterisk or a question mark).
bool HasWildcard(std::string_view pattern);

/// Whether a file name matches a pattern in which `*` stands for any run of characters and
/// `?` for any one character. Letters match whatever their case, as the names typed into the
/// dialogs come in capitals; a pattern ending in ".*" also takes names without a full stop,
/// so "*.*" takes every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

/// Orders names alphabetically without regard to case (then byte by byte).
bool NameBefore(std::string_view a, std::string_view b);

/// `directory` and `name` with one separator between them ("/" and "A.DAT" give "/A.DAT").
std::string JoinPath(const std::string& directory, const std::string& name);

/// The text after the last separator of a path; the root gives "/".
std::string LastComponent(const std::string& path);

/// The absolute, tidy form of `text` read relative to the absolute directory `base`: "." and
/// ".." resolved, no trailing separator except for the root. A component that does not exist
/// as spelt takes the spelling of a name in its directory that differs only in case.
std::string ResolvePath(const std::string& base, const std::string& text);

/// Whether `path` names a directory (following symbolic links).
bool IsDirectory(const std::string& path);

/// What a directory holds, dot names left out, each list in `NameBefore` order.
struct DirectoryEntries {
  std::vector<std::string> files;        // regular files
  std::vector<std::string> directories;  // directories
};

/// Reads a directory; a failure is thrown as a `PlatformError`.
DirectoryEntries ReadDirectory(const std::string& directory);

}  // namespace reelbox
