#include "tool/formats/field_check.hpp"

#include <cstdint>
#include <optional>

#include "store/data_file.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "tool/formats/field_text.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

constexpr std::size_t kLongestValue = 7;
constexpr char kVerbatimTakesIt[] = " (--verbatim takes it as it is)";
constexpr char kTruncateCutsIt[] = " (--truncate cuts it)";

/// The text in code page 437, or the character that stops it.
std::string InCp437(const std::string& caption, std::string_view utf8, bool verbatim,
                    std::string& cp437) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[pos]);
    if (lead >= 0x20 && lead < 0x7F) {  // printable ASCII, most of a field, is itself
      cp437 += static_cast<char>(lead);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return caption + " is not UTF-8";
    const auto shown = [&] { return Shown(utf8.substr(start, pos - start)); };
    if (*character < 0x20 || *character == 0x7F) {
      return caption + " holds a control character (" + shown() + ")";
    }
    if (*character == 0x2400) {
      if (!verbatim) {
        return caption + " holds " + std::string(kZeroByteSymbol) + ", a zero byte" +
               kVerbatimTakesIt;
      }
      cp437 += '\0';
      continue;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*character);
    if (!byte) return caption + " holds a character that code page 437 lacks: " + shown();
    cp437 += static_cast<char>(*byte);
  }
  return {};
}

}  // namespace

CheckedField CheckField(int index, std::string_view utf8, const FieldRules& rules) {
  const std::string caption(kFieldCaptions[static_cast<std::size_t>(index)]);
  CheckedField checked;
  checked.problem = InCp437(caption, utf8, rules.verbatim, checked.cp437);
  if (!checked.problem.empty()) return checked;
  std::string& cp437 = checked.cp437;
  const auto too_long = [&](std::size_t most, const char* how_long, const char* otherwise) {
    if (rules.truncate) {
      cp437.resize(most);
      checked.cut = true;
      return false;
    }
    checked.problem = caption + " is longer than " + how_long + kTruncateCutsIt + otherwise;
    return true;
  };
  if (cp437.size() > kFieldWidth && too_long(kFieldWidth, "60 characters", "")) return checked;
  if (index == 1 && !cp437.empty() && static_cast<std::uint8_t>(cp437[0]) == EmptyMarker) {
    checked.problem = caption + " begins with \xE2\x96\xA0, the mark of a removed record";
    return checked;
  }
  if (rules.verbatim) return checked;
  if (rules.quotes_refused && cp437.find('"') != std::string::npos) {
    checked.problem = caption + " holds a double quote" + kVerbatimTakesIt;
    return checked;
  }
  if (index == kFieldCount && TrimTrailing(cp437).size() > kLongestValue) {
    cp437 = TrimTrailing(cp437);
    if (too_long(kLongestValue, "7 characters", ", or --verbatim takes it")) return checked;
  }
  if (index == 1 && TrimTrailing(cp437).empty()) {
    checked.problem = caption + " is blank" + kVerbatimTakesIt;
  } else if (index == 1 && TitleLooksRemoved(cp437)) {
    checked.problem =
        caption + " begins with \xE2\x96\xA0, the mark of a removed record" + kVerbatimTakesIt;
  }
  return checked;
}

namespace {

std::pair<std::string, std::string> KeyOf(const ItemRecord& record) {
  return {UpperAscii(Trim(record.Field(1))), UpperAscii(Trim(record.Field(3)))};
}

}  // namespace

void DuplicateTitles::Hold(const ItemRecord& record, std::string where) {
  held_.emplace(KeyOf(record), std::move(where));
}

const std::string* DuplicateTitles::Holder(const ItemRecord& record) const {
  const auto found = held_.find(KeyOf(record));
  return found == held_.end() ? nullptr : &found->second;
}

}  // namespace reelbox::tool
