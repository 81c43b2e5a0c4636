#include "files/paths.hpp"

#include <fnmatch.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "console/platform_error.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

// The "C" locale: there the C library takes each byte as a character of its own and folds
// only the letters a to z, whatever locale the program runs in.
locale_t BytesLocale() {
  static const locale_t bytes = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return bytes;
}

// `*` and `?` as wildcards, every other byte of the pattern as itself, letters in either case.
bool Glob(std::string_view name, std::string_view pattern) {
  // A name from a directory holds no NUL byte, so a pattern that holds one matches nothing.
  if (pattern.find('\0') != std::string_view::npos) return false;
  // The C library would read brackets as a set of characters and a backslash as an escape.
  std::string wildcards;
  for (const char c : pattern) {
    if (c == '[' || c == '\\') wildcards += '\\';
    wildcards += c;
  }
  // In a multibyte locale the C library would refuse a name that is not valid there (a name
  // in another character set) and fold letters beyond a to z.
  const locale_t caller = ::uselocale(BytesLocale());
  const bool matched = ::fnmatch(wildcards.c_str(), std::string(name).c_str(), FNM_CASEFOLD) == 0;
  ::uselocale(caller);
  return matched;
}

bool Exists(const std::string& path) {
  std::error_code unknown;
  return fs::exists(fs::symlink_status(path, unknown));
}

// The name in `directory` that differs from `name` only in case, if there is one.
std::optional<std::string> NameInOtherCase(const std::string& directory, const std::string& name) {
  std::optional<std::string> best;
  std::error_code failure;
  for (fs::directory_iterator entry(directory, failure);
       !failure && entry != fs::directory_iterator(); entry.increment(failure)) {
    const std::string candidate = entry->path().filename().string();
    if (SameLetters(candidate, name) && (!best || NameBefore(candidate, *best))) best = candidate;
  }
  return best;
}

}  // namespace

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (Glob(name, pattern)) return true;
  const bool any_extension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
  return any_extension && name.find('.') == std::string_view::npos &&
         Glob(name, pattern.substr(0, pattern.size() - 2));
}

bool NameBefore(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string LastComponent(const std::string& path) {
  if (path == "/") return path;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolvePath(const std::string& base, const std::string& text) {
  const std::string joined = !text.empty() && text[0] == '/' ? text : base + "/" + text;
  // "." and ".." resolved by the text alone; ".." at the root stays there.
  const fs::path tidy = (fs::path("/") / joined).lexically_normal().relative_path();
  std::string path = "/";
  bool existing = true;  // the path so far exists, so its directory can be searched
  for (const fs::path& component : tidy) {
    const std::string part = component.string();
    if (part.empty()) continue;  // what follows a trailing separator
    std::string next = JoinPath(path, part);
    if (existing && !Exists(next)) {
      if (auto other = NameInOtherCase(path, part)) {
        next = JoinPath(path, *other);
      } else {
        existing = false;
      }
    }
    path = next;
  }
  return path;
}

bool IsDirectory(const std::string& path) {
  std::error_code unknown;
  return fs::is_directory(path, unknown);
}

DirectoryEntries ReadDirectory(const std::string& directory) {
  DirectoryEntries found;
  std::error_code failure;
  for (fs::directory_iterator entry(directory, failure);
       !failure && entry != fs::directory_iterator(); entry.increment(failure)) {
    std::string name = entry->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A symbolic link counts as what it leads to; one that leads nowhere counts as neither.
    std::error_code unknown;
    if (entry->is_directory(unknown)) {
      found.directories.push_back(std::move(name));
    } else if (entry->is_regular_file(unknown)) {
      found.files.push_back(std::move(name));
    }
  }
  // The errors of the file system are errno values: they become platform errors as any do.
  if (failure) ThrowErrno(failure.value(), directory);
  std::sort(found.files.begin(), found.files.end(), NameBefore);
  std::sort(found.directories.begin(), found.directories.end(), NameBefore);
  return found;
}

}  // namespace reelbox
