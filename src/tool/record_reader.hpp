#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tool/formats/foreign_fields.hpp"

namespace reelbox::tool {

/// A record as the reader of an import gives it: one value a column, in UTF-8, and where
/// it came from, for messages.
struct SourceRecord {
  std::vector<std::string> values;
  /// Where the record begins, as messages name it: "new.csv:12".
  std::string place;
  /// Why the record cannot be read (a quote left open, a byte of no character); the reading
  /// stops after it. Empty when it was read.
  std::string problem;
};

/// A file that cannot be read at all, saying why ("cannot read new.csv: No such file or
/// directory").
class ReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The first step of an import: the records of a file of one format, as values of named
/// columns. Each format (CSV, ...) is a reader of its own; the steps after it (mapping the
/// columns onto the fields, checking, choosing the slots, writing) are the same for all.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  /// The names of the columns, in the order of each record's values (a CSV file's header
  /// row); empty for a file with no records at all.
  virtual const std::vector<std::string>& Columns() const = 0;
  /// Where the names of the columns stand, as messages name it: "new.csv:1".
  virtual std::string ColumnsPlace() const = 0;
  /// Why the names of the columns cannot be read, as a message says it, with its place;
  /// empty when they were.
  virtual std::string ColumnsProblem() const = 0;
  /// The next record into `record`; false after the last one. Throws `ReadFailure`.
  virtual bool Next(SourceRecord& record) = 0;
  /// Goes back to the first record, for the pass that writes what the first pass checked.
  virtual void Rewind() = 0;
  /// What the file was found to be, as the summary says it ("a Tellico video collection");
  /// empty for a file that its columns tell (CSV).
  virtual std::string Kind() const { return {}; }
  /// The fields of the records read since the last `Rewind` that no column stands for (the
  /// director of a Tellico entry), each with the number of records that held it.
  virtual const ForeignFields* Foreign() const { return nullptr; }
  /// Whether the file's values keep their double quotes, as the files of other programs
  /// do; a CSV file of the captions follows the rules of adding records, which refuse them.
  virtual bool KeepsQuotes() const { return false; }
};

}  // namespace reelbox::tool
