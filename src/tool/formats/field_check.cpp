#include "tool/formats/field_check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

bool IsPrintableAscii(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 0x20 && byte < 0x7F;
}

/// The text in code page 437, or the character that stops it.
std::string InCp437(std::string_view caption, std::string_view utf8, bool verbatim,
                    std::string& cp437) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (IsPrintableAscii(utf8[pos])) {  // printable ASCII, most of a field, is itself
      const auto run_end = std::find_if_not(utf8.begin() + static_cast<std::ptrdiff_t>(pos),
                                            utf8.end(), IsPrintableAscii);
      const auto run = static_cast<std::size_t>(run_end - utf8.begin()) - pos;
      cp437.append(utf8.substr(pos, run));
      pos += run;
      continue;
    }
    const std::size_t start = pos;
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return std::string(caption) + " is not UTF-8";
    const auto shown = [&] { return Shown(utf8.substr(start, pos - start)); };
    if (*character < 0x20 || *character == 0x7F) {
      return std::string(caption) + " holds a control character (" + shown() + ")";
    }
    if (*character == 0x2400) {
      if (!verbatim) {
        return std::string(caption) + " holds " + std::string(kZeroByteSymbol) + ", a zero byte" +
               kVerbatimTakesIt;
      }
      cp437 += '\0';
      continue;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(*character);
    if (!byte) {
      return std::string(caption) + " holds a character that code page 437 lacks: " + shown();
    }
    cp437 += static_cast<char>(*byte);
  }
  return {};
}

}  // namespace

CheckedField CheckField(int index, std::string_view utf8, const FieldRules& rules) {
  CheckedField checked;
  CheckField(index, utf8, rules, checked);
  return checked;
}

void CheckField(int index, std::string_view utf8, const FieldRules& rules, CheckedField& checked) {
  const std::string_view caption = kFieldCaptions[static_cast<std::size_t>(index)];
  checked.cp437.clear();
  checked.problem.clear();
  checked.cut = false;
  checked.problem = InCp437(caption, utf8, rules.verbatim, checked.cp437);
  if (!checked.problem.empty()) return;
  std::string& cp437 = checked.cp437;
  const auto too_long = [&](std::size_t most, const char* how_long, const char* otherwise) {
    if (rules.truncate) {
      cp437.resize(most);
      checked.cut = true;
      return false;
    }
    checked.problem =
        std::string(caption) + " is longer than " + how_long + kTruncateCutsIt + otherwise;
    return true;
  };
  if (cp437.size() > kFieldWidth && too_long(kFieldWidth, "60 characters", "")) return;
  if (index == 1 && !cp437.empty() && static_cast<std::uint8_t>(cp437[0]) == EmptyMarker) {
    checked.problem =
        std::string(caption) + " begins with \xE2\x96\xA0, the mark of a removed record";
    return;
  }
  if (rules.verbatim) return;
  if (rules.quotes_refused && cp437.find('"') != std::string::npos) {
    checked.problem = std::string(caption) + " holds a double quote" + kVerbatimTakesIt;
    return;
  }
  if (index == kFieldCount && TrimTrailing(cp437).size() > kLongestValue) {
    cp437.resize(TrimTrailing(cp437).size());
    if (too_long(kLongestValue, "7 characters", ", or --verbatim takes it")) return;
  }
  if (index == 1 && TrimTrailing(cp437).empty()) {
    checked.problem = std::string(caption) + " is blank" + kVerbatimTakesIt;
  } else if (index == 1 && TitleLooksRemoved(cp437)) {
    checked.problem = std::string(caption) +
                      " begins with \xE2\x96\xA0, the mark of a removed record" + kVerbatimTakesIt;
  }
}

namespace {

std::pair<std::string, std::string> KeyOf(const ItemRecord& record) {
  return {UpperAscii(Trim(record.Field(1))), UpperAscii(Trim(record.Field(3)))};
}

}  // namespace

bool SameTitleAndYear(const ItemRecord& one, const ItemRecord& other) {
  const auto same = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
  };
  return same(Trim(one.Field(1)), Trim(other.Field(1))) &&
         same(Trim(one.Field(3)), Trim(other.Field(3)));
}

std::uint64_t TitleYearHash(const ItemRecord& record) {
  // The Title, its length (a field is shorter than 256 bytes), then the Release Year: no two
  // keys give one text. Built in place, so that hashing allocates nothing.
  std::array<char, 2 * kFieldWidth + 1> key{};
  const std::string_view title = Trim(record.Field(1));
  const std::string_view year = Trim(record.Field(3));
  char* end =
      std::transform(title.begin(), title.end(), key.begin(), [](char c) { return UpperAscii(c); });
  *end++ = static_cast<char>(title.size());
  end = std::transform(year.begin(), year.end(), end, [](char c) { return UpperAscii(c); });
  return std::hash<std::string_view>{}(
      std::string_view(key.data(), static_cast<std::size_t>(end - key.data())));
}

void DuplicateTitles::Hold(const ItemRecord& record, std::string where) {
  held_.emplace(KeyOf(record), std::move(where));
}

const std::string* DuplicateTitles::Holder(const ItemRecord& record) const {
  const auto found = held_.find(KeyOf(record));
  return found == held_.end() ? nullptr : &found->second;
}

}  // namespace reelbox::tool
