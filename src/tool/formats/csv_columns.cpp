#include "tool/formats/csv_columns.hpp"

#include <algorithm>

#include "text/text.hpp"
#include "tool/csv_records.hpp"
#include "tool/record_view.hpp"

namespace reelbox::tool {
namespace {

/// A column of an export that fills a field.
struct ExportColumn {
  std::string_view name;
  int field;
  std::string_view suffix = {};
};

/// An export that other programs write, known by its header row.
struct Export {
  std::string_view kind;
  std::vector<std::string_view> needs;  // the columns it has
  std::vector<std::string_view> lacks;  // columns it does not have
  std::vector<ExportColumn> columns;
};

const std::vector<Export>& Exports() {
  static const std::vector<ExportColumn> imdb = {
      {"Title", 1}, {"Year", 3}, {"Your Rating", 5, "/10"}};
  static const std::vector<ExportColumn> letterboxd = {
      {"Name", 1}, {"Year", 3}, {"Rating", 5, "/5"}};
  static const std::vector<Export> exports = {
      {"an IMDb list export", {"Position", "Const", "Title", "Title Type"}, {}, imdb},
      {"an IMDb ratings export", {"Const", "Your Rating", "Date Rated", "Title"}, {}, imdb},
      {"a Letterboxd diary (diary.csv)",
       {"Date", "Name", "Year", "Letterboxd URI", "Watched Date"},
       {},
       letterboxd},
      {"a Letterboxd ratings export (ratings.csv)",
       {"Date", "Name", "Year", "Letterboxd URI", "Rating"},
       {"Watched Date"},
       letterboxd},
      {"a Letterboxd watched list (watched.csv, or watchlist.csv of the same columns)",
       {"Date", "Name", "Year", "Letterboxd URI"},
       {"Rating", "Watched Date"},
       letterboxd},
  };
  return exports;
}

/// A column's name as it is compared: blanks and tabs around it left out, letters a to z
/// in upper case.
std::string NameForm(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  const std::size_t last = name.find_last_not_of(" \t");
  return first == std::string_view::npos ? "" : UpperAscii(name.substr(first, last - first + 1));
}

}  // namespace

std::optional<std::size_t> ColumnNamed(const std::vector<std::string>& names,
                                       std::string_view name) {
  const std::string wanted = NameForm(name);
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (NameForm(names[c]) == wanted) return c;
  }
  return std::nullopt;
}

std::optional<ExportColumns> ExportOf(const std::vector<std::string>& names) {
  const auto has = [&](std::string_view name) { return ColumnNamed(names, name).has_value(); };
  for (const Export& known : Exports()) {
    if (!std::all_of(known.needs.begin(), known.needs.end(), has) ||
        std::any_of(known.lacks.begin(), known.lacks.end(), has)) {
      continue;
    }
    ExportColumns columns{.kind = std::string(known.kind),
                          .field_of = std::vector<int>(names.size(), 0),
                          .suffix = std::vector<std::string>(names.size())};
    for (const ExportColumn& column : known.columns) {
      if (const auto found = ColumnNamed(names, column.name)) {
        columns.field_of[*found] = column.field;
        columns.suffix[*found] = column.suffix;
      }
    }
    return columns;
  }
  return std::nullopt;
}

bool IsKnownColumn(std::string_view name) {
  if (CaptionField(name) != 0) return true;
  const std::string form = NameForm(name);
  for (const Export& known : Exports()) {
    for (const std::string_view need : known.needs) {
      if (form == UpperAscii(need)) return true;
    }
  }
  return false;
}

std::string MapRefusal(const std::string& map) {
  const std::size_t equals = map.find('=');
  if (equals == std::string::npos || equals + 1 == map.size()) {
    return "--map takes FIELD=COLUMN, as Title=Name, not '" + map + "'";
  }
  const std::string field = map.substr(0, equals);
  return FieldNamed(field) != 0 ? "" : NotACaption("--map", field);
}

std::string SetRefusal(const std::string& set) {
  const std::size_t equals = set.find('=');
  if (equals == std::string::npos) {
    return "--set takes FIELD=TEXT, as Format=Blu-ray, not '" + set + "'";
  }
  const std::string field = set.substr(0, equals);
  return FieldNamed(field) != 0 ? "" : NotACaption("--set", field);
}

std::pair<int, std::string> OptionField(const std::string& option) {
  const std::size_t equals = option.find('=');
  return {FieldNamed(option.substr(0, equals)), option.substr(equals + 1)};
}

SetFields FieldsSet(const std::vector<std::string>& sets) {
  SetFields fields;
  for (const std::string& set : sets) {
    const auto [field, text] = OptionField(set);
    fields[static_cast<std::size_t>(field)] = text;
  }
  return fields;
}

}  // namespace reelbox::tool
