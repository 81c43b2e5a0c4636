#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reelbox {

/// One field of a CSV line (RFC 4180): quoted when it holds a comma, a double quote, a
/// carriage return or a line feed, with its double quotes doubled.
std::string CsvField(std::string_view text);

/// A CSV line of fields joined by commas, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

/// Reads CSV records (RFC 4180; lines may end with CR LF or LF alone; quoted fields may hold
/// commas, doubled quotes and line ends).
class CsvReader {
 public:
  explicit CsvReader(std::string_view text);

  /// The next record into `fields`, with the number of the line it starts on; false at the
  /// end. A quoted field left open is an error: `error` says so and the reading stops.
  bool Next(std::vector<std::string>& fields, int& line, std::string& error);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace reelbox
