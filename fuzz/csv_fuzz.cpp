// Any bytes as a CSV file for `reelbox-data import`, with each delimiter it takes (comma,
// semicolon, tab). The reader ends; each record's line number lies within the text's lines
// (each CR LF, LF or CR ends one) and is the line after the last one that the record before
// it spans; a quoted field left open is the last thing read; and the rows read, written again
// with CsvLine, read back as the same fields, on the lines that their line ends give; read a
// few bytes at a time, as a file comes in pieces, the text gives the same records. Turned
// into UTF-8 from any encoding the import takes, the bytes give valid UTF-8 or the offset of
// a byte that is no character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/csv.hpp"
#include "tool/text_encoding.hpp"

namespace {

/// One record as the reader gives it.
struct Row {
  std::vector<std::string> fields;
  int line;
  std::string error;
};

/// A text given a few bytes at a time.
class Pieces : public reelbox::ByteSource {
 public:
  Pieces(std::string_view text, std::size_t size) : text_(text), size_(size) {}
  void Next(std::string& piece) override {
    const std::size_t taken = std::min(size_, text_.size());
    piece.assign(text_.substr(0, taken));
    text_.remove_prefix(taken);
  }

 private:
  std::string_view text_;
  std::size_t size_;
};

/// Every record that `reader` gives, checking on the way that the reading ends and, once it
/// has, stays ended.
std::vector<Row> ReadAll(reelbox::CsvReader& reader, std::string_view text) {
  std::vector<Row> rows;
  Row row;
  while (reader.Next(row.fields, row.line, row.error)) {
    // A record holds one field at least; one with a quoted field left open, the fields
    // before that one.
    if (row.fields.empty() && row.error.empty()) std::abort();
    rows.push_back(row);
    // Each record takes one byte of the text at least.
    if (rows.size() > text.size()) std::abort();
    if (!row.error.empty()) break;
  }
  if (reader.Next(row.fields, row.line, row.error)) std::abort();
  return rows;
}

/// Every record of `text`, read whole.
std::vector<Row> ReadAll(std::string_view text, char delimiter) {
  reelbox::CsvReader reader(text, delimiter);
  return ReadAll(reader, text);
}

bool SameRows(const std::vector<Row>& one, const std::vector<Row>& other) {
  return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                    [](const Row& a, const Row& b) {
                      return a.fields == b.fields && a.line == b.line && a.error == b.error;
                    });
}

/// The line ends in a text: each CR LF, LF or CR.
std::size_t LineEnds(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++count;
  }
  return count;
}

/// The line ends that the fields hold.
std::size_t LineEndsIn(const std::vector<std::string>& fields) {
  std::size_t count = 0;
  for (const std::string& field : fields) count += LineEnds(field);
  return count;
}

void CheckReading(std::string_view text, char delimiter) {
  const std::vector<Row> rows = ReadAll(text, delimiter);
  for (const std::size_t size : {std::size_t{1}, std::size_t{3}}) {
    Pieces pieces(text, size);
    reelbox::CsvReader reader(pieces, delimiter);
    if (!SameRows(ReadAll(reader, text), rows)) std::abort();
  }

  // The lines of the text: one more than its line ends, unless it ends with one.
  const std::size_t line_ends = LineEnds(text);
  const bool ends_a_line = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  const std::size_t lines = line_ends + (ends_a_line ? 0 : 1);
  std::size_t field_bytes = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    if (row.line < 1 || static_cast<std::size_t>(row.line) > lines) std::abort();
    for (const std::string& field : row.fields) field_bytes += field.size();
    if (!row.error.empty()) {
      // Only the last record, and only for a quote that opened a field.
      if (k + 1 != rows.size() || text.find('"') == std::string_view::npos) std::abort();
      continue;
    }
    const std::size_t next_line = static_cast<std::size_t>(row.line) + LineEndsIn(row.fields) + 1;
    if (k + 1 < rows.size() && static_cast<std::size_t>(rows[k + 1].line) != next_line)
      std::abort();
    if (k + 1 == rows.size() && next_line != line_ends + 1 && next_line != line_ends + 2)
      std::abort();
  }
  // Every byte of a field comes from a byte of the text.
  if (field_bytes > text.size()) std::abort();

  // Written again and read back. The text starts with a byte order mark of its own, so that a
  // first field that begins with the bytes of one is not taken for it.
  std::string written = "\xEF\xBB\xBF";
  std::vector<std::vector<std::string>> expected;
  for (const Row& row : rows) {
    if (!row.error.empty()) break;
    written += reelbox::CsvLine(row.fields, delimiter);
    expected.push_back(row.fields);
  }
  const std::vector<Row> again = ReadAll(written, delimiter);
  if (again.size() != expected.size()) std::abort();
  std::size_t line = 1;
  for (std::size_t k = 0; k < again.size(); ++k) {
    if (!again[k].error.empty() || again[k].fields != expected[k]) std::abort();
    if (static_cast<std::size_t>(again[k].line) != line) std::abort();
    line += LineEndsIn(expected[k]) + 1;
  }
}

void CheckEncodings(std::string_view text) {
  using reelbox::TextEncoding;
  for (const TextEncoding encoding :
       {TextEncoding::kUtf8, TextEncoding::kCp1252, TextEncoding::kLatin1, TextEncoding::kCp437}) {
    std::size_t bad = text.size();
    const std::optional<std::string> utf8 = reelbox::TextInUtf8(text, encoding, bad);
    if (!utf8) {
      if (bad >= text.size() || static_cast<std::uint8_t>(text[bad]) < 0x80) std::abort();
      continue;
    }
    std::size_t again = 0;
    if (!reelbox::TextInUtf8(*utf8, TextEncoding::kUtf8, again)) std::abort();
    if (encoding == TextEncoding::kUtf8 && *utf8 != text) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char delimiter : {',', ';', '\t'}) CheckReading(text, delimiter);
  CheckEncodings(text);
  return 0;
}
