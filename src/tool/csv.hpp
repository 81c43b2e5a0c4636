#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox {

/// One field of a CSV line (RFC 4180): quoted when it holds the delimiter, a double quote, a
/// carriage return or a line feed, with its double quotes doubled.
std::string CsvField(std::string_view text, char delimiter = ',');

/// A CSV line of fields joined by the delimiter, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields, char delimiter = ',');

/// Where a reader takes its bytes from, a piece at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Replaces `piece` with the next bytes; empty at the end.
  virtual void Next(std::string& piece) = 0;
};

/// Whether double quotes quote fields (RFC 4180) or are characters like any other (text
/// separated by tabs, as many programs write it, with no quoting at all).
enum class CsvQuoting { kQuoted, kNone };

/// Reads CSV records (RFC 4180, with any one-byte delimiter: a comma, a semicolon, a tab),
/// a piece of the input at a time. Lines may end with CR LF, LF alone or CR alone; quoted
/// fields may hold delimiters, doubled quotes and line ends. A UTF-8 byte order mark at the
/// start is passed over.
class CsvReader {
 public:
  /// Reads `text`, which must outlive the reader.
  explicit CsvReader(std::string_view text, char delimiter = ',',
                     CsvQuoting quoting = CsvQuoting::kQuoted);
  /// Reads what `source` gives, which must outlive the reader.
  CsvReader(ByteSource& source, char delimiter, CsvQuoting quoting = CsvQuoting::kQuoted);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  /// The next record into `fields`, with the number of the line it starts on (each CR LF,
  /// LF or CR ends a line); false at the end. A quoted field left open, or text after the
  /// quote that closes a field, is an error: `error` says so and the reading stops.
  bool Next(std::vector<std::string>& fields, int& line, std::string& error);

 private:
  /// The next byte, or -1 at the end.
  int Get();
  /// The next byte without taking it, or -1 at the end.
  int Peek();
  bool Fill();
  /// Appends to `field` the bytes of the piece from here on that stand for themselves (within
  /// quotes, or not), up to the first that may mean more.
  void TakeRun(std::string& field, bool in_quotes);

  std::unique_ptr<ByteSource> own_;
  ByteSource* source_;
  char delimiter_;
  bool quoting_;
  std::array<bool, 256> plain_stops_{};   // the bytes that end a run outside quotes
  std::array<bool, 256> quoted_stops_{};  // and within them
  std::string piece_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool started_ = false;
  int line_ = 1;
};

}  // namespace reelbox
