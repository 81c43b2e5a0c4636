#pragma once

// The columns of a CSV file and the fields they fill: by the captions of the header row, by
// the header rows of IMDb's and Letterboxd's exports, and by --map FIELD=COLUMN; a field
// may also be set to one text for every record with --set FIELD=TEXT.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// How the columns of a CSV file fill the fields of a record.
struct ColumnPlan {
  /// What the header row was found to be: "an IMDb ratings export".
  std::string kind;
  /// For each column, as the header row names it.
  std::vector<std::string> names = {};
  /// For each column, the field 1 to 6 that it fills, or 0.
  std::vector<int> field_of = {};
  /// For each column, what follows a value that is not empty ("/10" after a rating of 10).
  std::vector<std::string> suffix = {};
};

/// What the command line asks of the columns.
struct ColumnOptions {
  std::vector<std::string> maps = {};  // FIELD=COLUMN, in order
  bool skip_unknown = false;           // columns that name no caption are left out, not refused
};

/// The plan for a header row: an export of IMDb (a list or the ratings) or of Letterboxd
/// (watched.csv, ratings.csv, diary.csv) by its columns, else the captions; then the --map
/// options, each of which takes its column for its field. Throws FormatError for a header
/// that maps nothing, a caption given twice, a --map column the header lacks, and a column
/// that names no caption in a file of captions unless `skip_unknown` or a --map is given.
ColumnPlan PlanColumns(const std::vector<std::string>& header, const ColumnOptions& options);

/// The number of columns of a header row that a plan knows by name (captions, or the
/// columns of an export it recognises), to find the delimiter by.
std::size_t KnownColumns(const std::vector<std::string>& header);

/// Why a --map FIELD=COLUMN as typed is refused; empty when it is taken.
std::string MapRefusal(const std::string& map);
/// Why a --set FIELD=TEXT as typed is refused; empty when it is taken.
std::string SetRefusal(const std::string& set);

/// The texts that --set options give their fields (the last one for a field counts).
using SetFields = std::array<std::optional<std::string>, 7>;
SetFields FieldsSet(const std::vector<std::string>& sets);

/// A reader of the rows of a CSV file in UTF-8 (the header row first), through the plan its
/// header row gives.
std::unique_ptr<RecordReader> CsvRecordReader(std::string text, char delimiter,
                                              const ColumnOptions& options);

}  // namespace reelbox::tool
