#pragma once

// How the six fields of a record stand in the files of other formats: as text in UTF-8,
// every code page 437 byte as its glyph, and what a format's field cannot give back kept
// whole in a field of reelbox-data's own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// The symbol that stands for a zero byte of a field (U+2400), which code page 437 draws as
/// a blank, so that no byte is taken for another.
inline constexpr std::string_view kZeroByteSymbol = "\xE2\x90\x80";

/// A field as the formats write it: its trailing blanks removed, every byte as its glyph and
/// a zero byte as `kZeroByteSymbol`.
std::string GlyphText(std::string_view field);

/// The six fields of a record as `GlyphText` gives them.
FieldTexts GlyphTexts(const ItemRecord& record);

/// The actors of an Actors text, one a row: the text split at commas and semicolons, blanks
/// around each name left out, empty names dropped.
std::vector<std::string> ActorRows(std::string_view actors);

/// The Actors text that rows of actors give back: the names joined by ", ".
std::string JoinedActors(const std::vector<std::string>& rows);

/// Whether the Actors text comes back as it is from its rows.
bool ActorsComeBack(std::string_view actors);

/// Whether a text is a year that a number field gives back as it is: decimal digits, no
/// leading zero, at most 9.
bool IsPlainYear(std::string_view text);

/// The fields that a format cannot give back, kept whole: one line "Caption: text" each,
/// in field order. Texts hold no line end (a control byte is written as its glyph).
class KeptFields {
 public:
  void Keep(int field, std::string_view text);
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }
  /// The fields that a kept text holds; lines that name no caption are passed over.
  static std::array<std::optional<std::string>, 7> Read(std::string_view text);

 private:
  std::string text_;
};

}  // namespace reelbox::tool
