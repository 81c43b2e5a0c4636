#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace reelbox {

/// The encodings a CSV file may come in.
enum class TextEncoding { kUtf8, kCp1252, kLatin1, kCp437 };

/// The encoding a name stands for, in any case: "utf-8" (or "utf8"), "cp1252" (or
/// "windows-1252"), "latin1" (or "iso-8859-1"), "cp437"; nothing for any other name.
std::optional<TextEncoding> TextEncodingNamed(std::string_view name);

/// The offset of the first byte of `text` that is not (part of) a character of UTF-8;
/// nothing when it is all UTF-8.
std::optional<std::size_t> FirstNonUtf8(std::string_view text);

/// The text in UTF-8: UTF-8 checked, the others turned into it byte by byte (ASCII, the
/// control characters included, stays as it is; but in code page 437 the bytes 1 to 31 and
/// 127 other than a tab, a line feed and a carriage return are the glyphs they stand for). Nothing
/// when a byte is no character of the encoding (a byte of UTF-8 that is malformed, overlong or cut
/// short; one of the five bytes that Windows-1252 leaves unused), with `bad` set to its offset.
std::optional<std::string> TextInUtf8(std::string_view text, TextEncoding encoding,
                                      std::size_t& bad);

}  // namespace reelbox
