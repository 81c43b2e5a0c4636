#pragma once

// The formats of other programs: each is a reader, which yields the records of a file of
// that format with where each came from, and a writer, which takes records with their slots.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "tool/formats/foreign_fields.hpp"
#include "tool/record_reader.hpp"

namespace reelbox::tool {

/// A file that is not what its format needs (XML that is not well formed, a zip that is not
/// one, a database without the table): the message says what, as the user is told it.
class FormatError : public ReadFailure {
 public:
  using ReadFailure::ReadFailure;
};

/// The six texts of a record in UTF-8, elements 1 to 6 (Title to Value), element 0 unused.
using FieldTexts = std::array<std::string, 7>;

/// The reader of a format whose records hold the six fields (Tellico, GCstar, SQLite): its
/// columns are the six captions, and what no field takes is counted in `foreign_`.
class FieldsReader : public RecordReader {
 public:
  /// `name`: the file's name, as messages name it.
  explicit FieldsReader(std::string name) : name_(std::move(name)) {}

  const std::vector<std::string>& Columns() const override;
  std::string ColumnsPlace() const override { return name_; }
  std::string ColumnsProblem() const override { return {}; }
  bool Next(SourceRecord& record) override;
  void Rewind() override;
  const ForeignFields* Foreign() const override { return &foreign_; }
  bool KeepsQuotes() const override { return true; }

 protected:
  /// The next record's fields, and where it stands in the file ("entry 3 (id 7)"); false
  /// after the last one.
  virtual bool NextFields(FieldTexts& fields, std::string& where) = 0;
  /// Goes back to the first record.
  virtual void Restart() = 0;

  ForeignFields foreign_;

 private:
  std::string name_;
  FieldTexts fields_;
  std::string where_;
};

/// Writes records, in the order given, as a file of one format.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  /// Takes the record of slot `slot`.
  virtual void Add(std::int64_t slot, const ItemRecord& record) = 0;
  /// Ends the file, once, after the last record: a format made whole in memory (a zip, a
  /// database) is written out here.
  virtual void Finish() = 0;
};

}  // namespace reelbox::tool
