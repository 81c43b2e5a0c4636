#include "tool/formats/field_text.hpp"

#include <algorithm>
#include <cstdint>

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox::tool {

std::string GlyphText(std::string_view field) {
  const std::string_view bytes = TrimTrailing(field);
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, most of a field, is its own glyph
      text += c;
    } else {
      text += byte == 0 ? kZeroByteSymbol : Cp437Glyph(byte);
    }
  }
  return text;
}

FieldTexts GlyphTexts(const ItemRecord& record) {
  FieldTexts texts;
  for (int i = 1; i <= kFieldCount; ++i) {
    texts[static_cast<std::size_t>(i)] = GlyphText(record.Field(i));
  }
  return texts;
}

std::vector<std::string> ActorRows(std::string_view actors) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start <= actors.size()) {
    const std::size_t end = std::min(actors.find_first_of(",;", start), actors.size());
    const std::string_view name = Trim(actors.substr(start, end - start));
    if (!name.empty()) rows.emplace_back(name);
    start = end + 1;
  }
  return rows;
}

std::string JoinedActors(const std::vector<std::string>& rows) {
  std::string joined;
  for (const std::string& row : rows) {
    if (!joined.empty()) joined += ", ";
    joined += row;
  }
  return joined;
}

bool ActorsComeBack(std::string_view actors) { return JoinedActors(ActorRows(actors)) == actors; }

bool IsPlainYear(std::string_view text) {
  return !text.empty() && text.size() <= 9 && text[0] != '0' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void KeptFields::Keep(int field, std::string_view text) {
  text_ += kFieldCaptions[static_cast<std::size_t>(field)];
  text_ += ": ";
  text_ += text;
  text_ += '\n';
}

std::array<std::optional<std::string>, 7> KeptFields::Read(std::string_view text) {
  std::array<std::optional<std::string>, 7> kept;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    for (int i = 1; i <= kFieldCount; ++i) {
      const std::string_view caption = kFieldCaptions[static_cast<std::size_t>(i)];
      if (line.size() >= caption.size() + 2 && line.starts_with(caption) &&
          line.substr(caption.size(), 2) == ": ") {
        kept[static_cast<std::size_t>(i)] = std::string(line.substr(caption.size() + 2));
      }
    }
    start = end + 1;
  }
  return kept;
}

}  // namespace reelbox::tool
