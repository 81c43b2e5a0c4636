#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox::tool {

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

}  // namespace reelbox::tool
