#include "tool/csv.hpp"

#include <array>

namespace reelbox {
namespace {

/// The bytes of a text, given as one piece.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  void Next(std::string& piece) override {
    piece.assign(text_);
    text_ = {};
  }

 private:
  std::string_view text_;
};

}  // namespace

std::string CsvField(std::string_view text, char delimiter) {
  const char special[] = {delimiter, '"', '\r', '\n', '\0'};
  if (text.find_first_of(special) == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields, char delimiter) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += delimiter;
    out += CsvField(fields[i], delimiter);
  }
  out += "\r\n";
  return out;
}

CsvReader::CsvReader(std::string_view text, char delimiter, CsvQuoting quoting)
    : CsvReader(*new TextSource(text), delimiter, quoting) {
  own_.reset(source_);
}

CsvReader::CsvReader(ByteSource& source, char delimiter, CsvQuoting quoting)
    : source_(&source), delimiter_(delimiter), quoting_(quoting == CsvQuoting::kQuoted) {
  for (const char stop : {delimiter_, '\r', '\n'})
    plain_stops_[static_cast<unsigned char>(stop)] = true;
  if (quoting_) plain_stops_['"'] = true;
  for (const char stop : {'"', '\r', '\n'}) quoted_stops_[static_cast<unsigned char>(stop)] = true;
}

CsvReader::~CsvReader() = default;

bool CsvReader::Fill() {
  while (pos_ >= piece_.size()) {
    if (ended_) return false;
    source_->Next(piece_);
    pos_ = 0;
    if (piece_.empty()) ended_ = true;
  }
  return true;
}

int CsvReader::Get() { return Fill() ? static_cast<unsigned char>(piece_[pos_++]) : -1; }

int CsvReader::Peek() { return Fill() ? static_cast<unsigned char>(piece_[pos_]) : -1; }

void CsvReader::TakeRun(std::string& field, bool in_quotes) {
  const std::array<bool, 256>& stops = in_quotes ? quoted_stops_ : plain_stops_;
  const char* const begin = piece_.data() + pos_;
  const char* const end = piece_.data() + piece_.size();
  const char* run_end = begin;
  while (run_end != end && !stops[static_cast<unsigned char>(*run_end)]) ++run_end;
  field.append(begin, run_end);
  pos_ += static_cast<std::size_t>(run_end - begin);
}

bool CsvReader::Next(std::vector<std::string>& fields, int& line, std::string& error) {
  error.clear();
  if (!started_) {
    started_ = true;
    // A byte order mark that some spreadsheets write first.
    if (Fill() && piece_.size() - pos_ < 3) {
      std::string start = piece_.substr(pos_);
      std::string more;
      while (start.size() < 3 && (source_->Next(more), !more.empty())) start += more;
      piece_ = std::move(start);
      pos_ = 0;
    }
    if (Fill() && piece_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) pos_ += 3;
  }
  if (!Fill()) {
    fields.clear();
    return false;
  }
  line = line_;
  // The strings of `fields` are written again in place, so that their room is used again.
  std::size_t count = 0;
  const auto start_field = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    std::string& next = fields[count++];
    next.clear();
    return next;
  };
  std::string* field = &start_field();
  bool quoted = false;       // the field began with a quote
  bool in_quotes = false;    // within its quotes
  bool after_quote = false;  // right after its closing quote
  for (;;) {
    if (!after_quote) TakeRun(*field, in_quotes);  // the bytes that are only themselves
    const int c = Get();
    if (c < 0) break;
    const char byte = static_cast<char>(c);
    if (in_quotes) {
      if (byte == '"') {
        if (Peek() == '"') {
          *field += '"';
          Get();
        } else {
          in_quotes = false;
          after_quote = true;
        }
        continue;
      }
      // A CR LF is one line end, counted at its CR.
      if (byte == '\r' || (byte == '\n' && !(!field->empty() && field->back() == '\r'))) ++line_;
      *field += byte;
      continue;
    }
    if (byte == delimiter_) {
      field = &start_field();
      quoted = after_quote = false;
    } else if (byte == '\r' || byte == '\n') {
      if (byte == '\r' && Peek() == '\n') Get();
      ++line_;
      fields.resize(count);
      return true;
    } else if (after_quote) {
      error = "text after the quote that closes a field (a quote within a field is doubled)";
      fields.resize(count);
      ended_ = true;
      piece_.clear();
      pos_ = 0;
      return true;
    } else if (byte == '"' && quoting_ && field->empty() && !quoted) {
      quoted = in_quotes = true;
    } else {
      *field += byte;
    }
  }
  if (in_quotes) {
    error = "a quoted field is not closed";
    fields.resize(count - 1);  // the field left open is none
    return true;
  }
  fields.resize(count);
  return true;
}

}  // namespace reelbox
