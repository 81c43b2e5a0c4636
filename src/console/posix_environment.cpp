#include "console/posix_environment.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "console/fd_io.hpp"
#include "text/cp437.hpp"

namespace reelbox {
namespace {

// The longest terminfo entry read: the compiled entries of ncurses are at most 32768 bytes.
constexpr std::size_t kLongestTerminfoEntry = 1 << 15;

// The character set of the user's locale, read without changing the program's own locale: the
// program keeps the rules of "C" for numbers, case and file name patterns. A locale that is
// not installed is known by the character set its name gives.
std::string LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current ? current : "C";
  std::string charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    charset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    return charset;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    const std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
  }
  return "ANSI_X3.4-1968";
}

// Whether a character set's name is UTF-8 ("UTF-8", "utf8", ...).
bool IsUtf8(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name == "utf8";
}

// The bytes of the terminfo entry at `path` (at most `kLongestTerminfoEntry` of them), or
// nothing when no regular file stands there. Only a regular file is read, without waiting on
// whatever else stands there; a read that fails part way gives the bytes read before.
std::optional<std::string> ReadTerminfoEntry(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string entry(kLongestTerminfoEntry, '\0');
  const IoResult read = ReadAllAt(
      fd.get(), std::span(reinterpret_cast<std::uint8_t*>(entry.data()), entry.size()), 0);
  entry.resize(read.bytes);
  return entry;
}

}  // namespace

std::optional<bool> TerminfoHasCursorAddress(std::string_view entry) {
  // A compiled entry: six little-endian 16-bit counts (the magic number, the sizes of the
  // names, the booleans, the numbers and the strings' offsets, and of the string table), the
  // names, the booleans, a byte to make the count even, the numbers (2 bytes each, or 4 in
  // the format of 32-bit numbers) and the offsets of the strings, each 2 bytes; an offset of
  // -1 or -2 says the string is absent or cancelled. cursor_address is string 10.
  constexpr int kLegacyMagic = 0432, kWideMagic = 01036, kCursorAddress = 10;
  auto at = [&](std::size_t offset) -> std::optional<int> {
    if (offset + 2 > entry.size()) return std::nullopt;
    return static_cast<int>(static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned char>(entry[offset]) |
                                   static_cast<unsigned char>(entry[offset + 1]) << 8)));
  };
  int header[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const std::optional<int> value = at(i * 2);
    if (!value || (i > 0 && *value < 0)) return std::nullopt;
    header[i] = *value;
  }
  if (header[0] != kLegacyMagic && header[0] != kWideMagic) return std::nullopt;
  const auto names = static_cast<std::size_t>(header[1]);
  const auto booleans = static_cast<std::size_t>(header[2]);
  const auto numbers = static_cast<std::size_t>(header[3]);
  const auto strings = static_cast<std::size_t>(header[4]);
  if (strings <= static_cast<std::size_t>(kCursorAddress)) return false;
  std::size_t offset = 12 + names + booleans;
  offset += offset % 2;
  offset += numbers * (header[0] == kWideMagic ? 4u : 2u);
  const std::optional<int> cup = at(offset + 2 * static_cast<std::size_t>(kCursorAddress));
  if (!cup) return std::nullopt;
  return *cup >= 0;
}

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> dirs;
  auto add = [&dirs](const char* dir) {
    if (dir != nullptr && *dir != '\0') dirs.emplace_back(dir);
  };
  add(std::getenv("TERMINFO"));
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dirs.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      add(dir.c_str());
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) add(dir);
  return dirs;
}

bool PlacesTheCursor(const char* term, const std::vector<std::string>& terminfo_dirs) {
  if (term == nullptr) return false;
  const std::string_view name(term);
  if (name.empty() || name == "dumb" || name == "unknown") return false;
  // The first entry found for the terminal tells (as for every program that reads them); no
  // entry, or one that cannot be read, leaves the common sequences to try. A name with a
  // slash names no entry.
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") return true;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& dir : terminfo_dirs) {
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      const std::optional<std::string> entry =
          ReadTerminfoEntry(dir + "/" + sub + "/" + std::string(name));
      if (entry) return TerminfoHasCursorAddress(*entry).value_or(true);
    }
  }
  return true;
}

HighByteCharacters HighByteCharactersOf(const char* charset) {
  HighByteCharacters high{};
  const iconv_t convert = ::iconv_open("UTF-32LE", charset);
  if (convert == reinterpret_cast<iconv_t>(-1)) return high;
  for (std::size_t b = 0x80; b <= 0xFF; ++b) {
    char byte = static_cast<char>(b);
    unsigned char utf32[8];
    char* in = &byte;
    std::size_t in_left = 1;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t out_left = sizeof utf32;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    const std::size_t converted = ::iconv(convert, &in, &in_left, &out, &out_left);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0 || sizeof utf32 - out_left != 4) {
      continue;  // no character by itself
    }
    high[b - 0x80] = static_cast<char32_t>(utf32[0]) | static_cast<char32_t>(utf32[1]) << 8 |
                     static_cast<char32_t>(utf32[2]) << 16 | static_cast<char32_t>(utf32[3]) << 24;
  }
  ::iconv_close(convert);
  return high;
}

CharsetBytes GlyphBytesOf(const HighByteCharacters& high) {
  CharsetBytes bytes{};
  for (std::size_t b = 0xA0; b <= 0xFF; ++b) {
    const char32_t character = high[b - 0x80];
    if (character < 0x80) continue;  // no character, or one of ASCII, which goes as it is
    const std::optional<std::uint8_t> glyph = UnicodeToCp437(character);
    if (glyph && bytes[*glyph] == 0) bytes[*glyph] = static_cast<std::uint8_t>(b);
  }
  return bytes;
}

TerminalOptions TerminalOptionsFromEnvironment() {
  TerminalOptions options;
  const char* no_colour = std::getenv("NO_COLOR");
  options.render.colours = no_colour == nullptr || *no_colour == '\0';
  const std::string charset = LocaleCharset();
  if (!IsUtf8(charset)) {
    options.render.glyphs = GlyphSet::kAsciiLineDrawing;
    options.input_charset = HighByteCharactersOf(charset.c_str());
    options.render.charset = GlyphBytesOf(*options.input_charset);
  }
  return options;
}

}  // namespace reelbox
