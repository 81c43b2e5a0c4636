#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/unique_fd.hpp"
#include "tool/csv.hpp"
#include "tool/record_reader.hpp"
#include "tool/text_encoding.hpp"

namespace reelbox::tool {

/// How a CSV file is to be read.
struct CsvOptions {
  /// The delimiter; none: found from the header row (comma, semicolon or tab).
  std::optional<char> delimiter;
  CsvQuoting quoting = CsvQuoting::kQuoted;
  TextEncoding encoding = TextEncoding::kUtf8;
  /// The encoding as the user named it, for messages.
  std::string encoding_name = "utf-8";
};

/// The reader of CSV files: the header row names the columns, each row after it is a
/// record; every value is turned into UTF-8 from the file's encoding. The file (standard
/// input for "-") is read a piece at a time, so that a long file takes little memory; a
/// stream that cannot be read twice (a pipe) is kept in an unnamed temporary file for the
/// second pass.
class CsvRecords : public RecordReader {
 public:
  /// Opens the file; throws `ReadFailure` when it cannot be read.
  CsvRecords(const std::string& path, const CsvOptions& options);
  /// Reads the file `path` that `fd`, from `OpenRereadable`, holds open.
  CsvRecords(UniqueFd fd, const std::string& path, const CsvOptions& options);
  ~CsvRecords() override;

  const std::vector<std::string>& Columns() const override { return columns_; }
  std::string ColumnsPlace() const override { return name_ + ":1"; }
  std::string ColumnsProblem() const override { return columns_problem_; }
  bool Next(SourceRecord& record) override;
  void Rewind() override;

 private:
  class Source;
  void Start();
  /// The values in UTF-8; false, with `problem` set, at a byte of no character.
  bool Decode(std::vector<std::string>& values, int line, std::string& problem) const;

  std::string name_;
  CsvOptions options_;
  UniqueFd fd_;
  std::unique_ptr<Source> source_;
  std::unique_ptr<CsvReader> reader_;
  char delimiter_ = ',';
  std::vector<std::string> columns_;
  std::string columns_problem_;
  std::vector<std::string> fields_;
  std::string problem_;
  bool stopped_ = false;
};

/// The file (standard input for "-") opened to be read from its start as often as needed:
/// a stream (a pipe, a terminal) is kept first in an unnamed temporary file. Throws
/// `ReadFailure` when it cannot be read, or holds more than 256 MiB.
UniqueFd OpenRereadable(const std::string& path);

/// The field (1 to 6) whose caption a column's name is, as the options take a caption: in
/// any case, with blanks or tabs around it and a blank, '-' or '_' between words; 0 for none.
int CaptionField(std::string_view name);

}  // namespace reelbox::tool
