#pragma once

// The formats of reelbox-data: each is a reader, which yields the records of a file of that
// format with where each came from, and a writer, which takes records with their slots.
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/item_record.hpp"

namespace reelbox::tool {

/// A file that is not what its format needs (XML that is not well formed, a zip that is not
/// one, a database without the table): the message says what, as the user is told it.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The six texts of a record in UTF-8, elements 1 to 6 (Title to Value), element 0 unused.
using FieldTexts = std::array<std::string, 7>;

/// One record as a file of another format holds it.
struct SourceRecord {
  FieldTexts fields;
  /// Where it stands in the file, for messages: "line 12", "entry 7", "slot 3".
  std::string where;
  /// What is wrong with the record as the file holds it (a row of too few fields), which
  /// leaves its fields unused; empty for none.
  std::string problem;
};

/// The fields of a file that REELBOX has no place for, each with the number of records that
/// held a value in it, in the order they were first met.
class ForeignFields {
 public:
  /// One more record holds a value in the field `name`.
  void Count(std::string_view name);
  struct Field {
    std::string name;
    std::int64_t records = 0;
  };
  const std::vector<Field>& Fields() const { return fields_; }
  bool Empty() const { return fields_.empty(); }
  /// "director (12 records), genre (3 records)".
  std::string Listed() const;

 private:
  std::vector<Field> fields_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

/// The foreign fields of one record, each once, in the order they were met.
class RecordForeign {
 public:
  void Add(std::string_view name);
  /// Counts each of them once more in `fields`.
  void CountIn(ForeignFields& fields) const;

 private:
  std::vector<std::string> names_;
};

/// Reads the records of one file, in the file's order.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  /// What the file was found to be, as a message says it: "a Tellico video collection".
  virtual std::string Kind() const = 0;
  /// The next record; false at the end. Input that breaks its format throws FormatError.
  virtual bool Next(SourceRecord& record) = 0;
  /// The fields left out of the records read so far.
  const ForeignFields& Foreign() const { return foreign_; }

 protected:
  ForeignFields foreign_;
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
