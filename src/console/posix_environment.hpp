#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_decoder.hpp"
#include "console/screen_renderer.hpp"

namespace reelbox {

// What the environment tells of the terminal before the program takes it: the character set
// of the locale, the terminal's type and its terminfo entry, NO_COLOR.

/// How the program speaks to the terminal: how it draws on it, and the character set its
/// keys come in.
struct TerminalOptions {
  RenderOptions render{};
  /// The characters of the bytes 128..255 of a terminal that sends one byte a character;
  /// nothing for UTF-8.
  std::optional<HighByteCharacters> input_charset;
};

/// What the environment asks for. A locale (LC_ALL, LC_CTYPE, LANG) whose character set is
/// not UTF-8 gets the glyphs that set holds in its own bytes, ASCII and the line-drawing set
/// for the others, and keys read in that character set; NO_COLOR set and not empty gets no
/// colours. The program's own locale stays "C".
TerminalOptions TerminalOptionsFromEnvironment();

/// The characters of the bytes 128..255 in the character set `charset` (as iconv names it),
/// 0 where a byte is no character by itself (in a set of several bytes a character, or one
/// that iconv does not know, none is).
HighByteCharacters HighByteCharactersOf(const char* charset);

/// The bytes of the code page 437 glyphs in a character set of one byte a character whose
/// bytes 128..255 are the characters `high`: for each glyph beyond ASCII that one of the
/// bytes 160..255 stands for, that byte. Bytes 128..159 are never given: many terminals take
/// them for control codes.
CharsetBytes GlyphBytesOf(const HighByteCharacters& high);

/// Whether a compiled terminfo entry (its file's bytes) gives the sequence that places the
/// cursor (cursor_address); nothing when the bytes are no entry.
std::optional<bool> TerminfoHasCursorAddress(std::string_view entry);

/// Where terminfo entries are looked for, in order: $TERMINFO, ~/.terminfo, each of
/// $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories();

/// Whether a terminal of type `term` (TERM's value; null when it is unset) can have its
/// cursor placed anywhere on its screen, as the program needs: not when TERM is unset or
/// empty, nor for "dumb" and "unknown", nor when the first terminfo entry of that name in
/// `terminfo_dirs` has no cursor addressing. A terminal without an entry is given the
/// benefit of the doubt.
bool PlacesTheCursor(const char* term,
                     const std::vector<std::string>& terminfo_dirs = TerminfoDirectories());

}  // namespace reelbox
