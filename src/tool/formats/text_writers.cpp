#include "tool/formats/text_writers.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "text/amount.hpp"
#include "text/text.hpp"
#include "tool/csv.hpp"
#include "tool/formats/field_text.hpp"

namespace reelbox::tool {
namespace {

/// A field begins with a character that a spreadsheet takes as the start of a formula.
bool LooksLikeAFormula(std::string_view text) {
  return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;  // glyphs of code page 437 are never control characters
  }
  out += '"';
  return out;
}

/// An amount as a JSON number, as short as it can be and still read back the same; null
/// for one too large for any number.
std::string JsonNumber(double amount) {
  if (!std::isfinite(amount)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, amount);
  return std::string(text, result.ptr);
}

class Csv : public RecordWriter {
 public:
  Csv(std::ostream& out, const TextOptions& options) : out_(out), options_(options) {
    for (const int i : options_.fields)
      row_.emplace_back(kFieldCaptions[static_cast<std::size_t>(i)]);
    if (options_.bom) out_ << "\xEF\xBB\xBF";
    out_ << CsvLine(row_);
  }
  void Add(std::int64_t, const ItemRecord& record) override {
    row_.clear();
    for (const int i : options_.fields) {
      std::string text = GlyphText(record.Field(i));
      if (options_.spreadsheet_safe && LooksLikeAFormula(text)) text.insert(0, "'");
      row_.push_back(std::move(text));
    }
    out_ << CsvLine(row_);
  }
  void Finish() override {}

 private:
  std::ostream& out_;
  TextOptions options_;
  std::vector<std::string> row_;
};

class Json : public RecordWriter {
 public:
  Json(std::ostream& out, const TextOptions& options) : out_(out), options_(options) {
    out_ << "[";
  }
  void Add(std::int64_t slot, const ItemRecord& record) override {
    out_ << (written_ == 0 ? "\n" : ",\n") << "  {\"slot\": " << slot;
    for (const int i : options_.fields) {
      out_ << ", " << JsonString(kFieldCaptions[static_cast<std::size_t>(i)]) << ": "
           << JsonString(GlyphText(record.Field(i)));
      if (i == kFieldCount) {
        out_ << ", \"amount\": " << JsonNumber(AmountOf(TrimTrailing(record.Field(i))));
      }
    }
    out_ << "}";
    ++written_;
  }
  void Finish() override { out_ << (written_ == 0 ? "]\n" : "\n]\n"); }

 private:
  std::ostream& out_;
  TextOptions options_;
  std::int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<RecordWriter> CsvWriter(std::ostream& out, const TextOptions& options) {
  return std::make_unique<Csv>(out, options);
}

std::unique_ptr<RecordWriter> JsonWriter(std::ostream& out, const TextOptions& options) {
  return std::make_unique<Json>(out, options);
}

}  // namespace reelbox::tool
