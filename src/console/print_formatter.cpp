#include "console/print_formatter.hpp"

#include <cstdint>

#include "text/cp437.hpp"

namespace reelbox {
namespace {

constexpr int kWidth = 80;
constexpr int kZoneWidth = 14;

}  // namespace

int NextZoneColumn(int column) {
  const int next = ((column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  return next + kZoneWidth - 1 > kWidth ? 0 : next;
}

std::string PrintFormatter::Write(std::string_view text) { return Put(text, true); }

std::string PrintFormatter::WriteData(std::string_view text) { return Put(text, false); }

std::string PrintFormatter::Put(std::string_view text, bool eject_on_12) {
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size() + 8);
  const int room = kWidth - column_ + 1;
  if (static_cast<int>(text.size()) > room && column_ > 1) {
    out += "\r\n";
    column_ = 1;
  }
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte == 12 && eject_on_12) {  // page eject
      out += '\f';
      continue;
    }
    if (column_ > kWidth) {
      out += "\r\n";
      column_ = 1;
    }
    out += Cp437Glyph(byte);
    ++column_;
  }
  return out;
}

std::string PrintFormatter::WriteLine(std::string_view text) {
  std::string out = Write(text);
  out += "\r\n";
  column_ = 1;
  return out;
}

std::string PrintFormatter::NextZone() {
  std::string out;
  if (column_ > kWidth) {
    out += "\r\n";
    column_ = 1;
  }
  const int next = NextZoneColumn(column_);
  if (next == 0) {
    out += "\r\n";
    column_ = 1;
    return out;
  }
  out.append(static_cast<std::size_t>(next - column_), ' ');
  column_ = next;
  return out;
}

}  // namespace reelbox
