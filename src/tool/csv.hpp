#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelbox {

/// One field of a CSV line (RFC 4180): quoted when it holds the delimiter, a double quote, a
/// carriage return or a line feed, with its double quotes doubled.
std::string CsvField(std::string_view text, char delimiter = ',');

/// A CSV line of fields joined by the delimiter, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields, char delimiter = ',');

/// Reads CSV records (RFC 4180, with any one-byte delimiter: a comma, a semicolon, a tab).
/// Lines may end with CR LF, LF alone or CR alone; quoted fields may hold delimiters,
/// doubled quotes and line ends. A UTF-8 byte order mark at the start is passed over.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text, char delimiter = ',');

  /// The next record into `fields`, with the number of the line it starts on (each CR LF,
  /// LF or CR ends a line); false at the end. A quoted field left open is an error: `error`
  /// says so and the reading stops.
  bool Next(std::vector<std::string>& fields, int& line, std::string& error);

 private:
  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace reelbox
