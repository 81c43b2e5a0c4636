#pragma once

// The columns of the CSV exports of other programs, known by their header rows (IMDb's list
// and ratings exports, Letterboxd's watched.csv, ratings.csv and diary.csv), and the options
// that name the columns of any other CSV file (--map FIELD=COLUMN) or set a field to one
// text for every record (--set FIELD=TEXT).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox::tool {

/// The fields that the columns of an export fill.
struct ExportColumns {
  /// What the header row was found to be: "an IMDb ratings export".
  std::string kind;
  /// For each column, the field 1 to 6 that it fills, or 0.
  std::vector<int> field_of;
  /// For each column, what follows a value that is not empty ("/10" after a rating of 10).
  std::vector<std::string> suffix;
};

/// The export that a header row is, with its columns; nothing for any other header row.
std::optional<ExportColumns> ExportOf(const std::vector<std::string>& names);

/// Whether a column's name is a caption or a column of an export, to find a CSV file's
/// delimiter by.
bool IsKnownColumn(std::string_view name);

/// The column of that name (blanks and tabs around it left out, letters in any case).
std::optional<std::size_t> ColumnNamed(const std::vector<std::string>& names,
                                       std::string_view name);

/// Why a --map FIELD=COLUMN as typed is refused; empty when it is taken.
std::string MapRefusal(const std::string& map);
/// Why a --set FIELD=TEXT as typed is refused; empty when it is taken.
std::string SetRefusal(const std::string& set);

/// The fields of a --map or --set option (FIELD=...): the field 1 to 6 and the text after '='.
std::pair<int, std::string> OptionField(const std::string& option);

/// The texts that --set options give their fields (the last one for a field counts).
using SetFields = std::array<std::optional<std::string>, 7>;
SetFields FieldsSet(const std::vector<std::string>& sets);

}  // namespace reelbox::tool
