#include "tool/formats/csv_columns.hpp"

#include <algorithm>

#include "console/text.hpp"
#include "tool/csv.hpp"
#include "tool/record_view.hpp"

namespace reelbox::tool {
namespace {

/// A column of an export that fills a field.
struct PresetColumn {
  std::string_view name;
  int field;
  std::string_view suffix = {};
};

/// An export that other programs write, known by its header row.
struct Preset {
  std::string_view kind;
  std::vector<std::string_view> needs;  // the columns it has
  std::vector<std::string_view> lacks;  // columns it does not have
  std::vector<PresetColumn> columns;
};

const std::vector<Preset>& Presets() {
  static const std::vector<PresetColumn> imdb = {
      {"Title", 1}, {"Year", 3}, {"Your Rating", 5, "/10"}};
  static const std::vector<PresetColumn> letterboxd = {
      {"Name", 1}, {"Year", 3}, {"Rating", 5, "/5"}};
  static const std::vector<Preset> presets = {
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
  return presets;
}

/// A column's name as plans compare it: blanks and tabs around it left out, letters a to z
/// in upper case.
std::string NameForm(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  const std::size_t last = name.find_last_not_of(" \t");
  return first == std::string_view::npos ? "" : UpperAscii(name.substr(first, last - first + 1));
}

/// The column of that name in a header row, or nothing.
std::optional<std::size_t> ColumnNamed(const std::vector<std::string>& header,
                                       std::string_view name) {
  const std::string wanted = NameForm(name);
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (NameForm(header[c]) == wanted) return c;
  }
  return std::nullopt;
}

const Preset* PresetOf(const std::vector<std::string>& header) {
  for (const Preset& preset : Presets()) {
    const auto has = [&](std::string_view name) { return ColumnNamed(header, name).has_value(); };
    if (std::all_of(preset.needs.begin(), preset.needs.end(), has) &&
        std::none_of(preset.lacks.begin(), preset.lacks.end(), has)) {
      return &preset;
    }
  }
  return nullptr;
}

/// The field a caption names (blanks around it and letters in any case), or 0.
int CaptionOf(std::string_view name) {
  const std::string form = NameForm(name);
  for (int i = 1; i <= kFieldCount; ++i) {
    if (form == UpperAscii(kFieldCaptions[static_cast<std::size_t>(i)])) return i;
  }
  return 0;
}

/// The plan of a file of captions; the columns that name none are left at 0.
ColumnPlan CaptionPlan(const std::vector<std::string>& header) {
  ColumnPlan plan{.kind = "a CSV file of the captions", .names = header};
  for (const std::string& name : header) {
    const int field = CaptionOf(name);
    if (field != 0 && std::count(plan.field_of.begin(), plan.field_of.end(), field) > 0) {
      throw FormatError("the column " +
                        std::string(kFieldCaptions[static_cast<std::size_t>(field)]) +
                        " comes twice");
    }
    plan.field_of.push_back(field);
  }
  plan.suffix.assign(header.size(), "");
  return plan;
}

void ApplyMap(ColumnPlan& plan, const std::vector<std::string>& header, const std::string& map) {
  const std::size_t equals = map.find('=');
  const int field = FieldNamed(map.substr(0, equals));
  const std::string column = map.substr(equals + 1);
  const std::optional<std::size_t> found = ColumnNamed(header, column);
  if (!found) {
    std::string names;
    for (const std::string& name : header) names += (names.empty() ? "'" : ", '") + name + "'";
    throw FormatError("--map " + map + ": the header row has no column '" + column +
                      "' (its columns: " + names + ")");
  }
  for (std::size_t c = 0; c < plan.field_of.size(); ++c) {
    if (plan.field_of[c] == field) plan.field_of[c] = 0;
  }
  plan.field_of[*found] = field;
  plan.suffix[*found].clear();
}

class Reader : public RecordReader {
 public:
  Reader(std::string text, char delimiter, const ColumnOptions& options)
      : text_(std::move(text)), csv_(text_, delimiter) {
    std::vector<std::string> header;
    int line = 0;
    std::string problem;
    if (!csv_.Next(header, line, problem)) {
      throw FormatError("the file is empty; it needs a header row that names its columns");
    }
    if (!problem.empty()) throw FormatError("line 1: " + problem);
    plan_ = PlanColumns(header, options);
  }

  std::string Kind() const override { return plan_.kind; }

  bool Next(SourceRecord& record) override {
    int line = 0;
    do {
      if (ended_ || !csv_.Next(row_, line, record.problem)) return false;
    } while (record.problem.empty() && row_.size() == 1 && row_[0].empty());  // empty lines
    record.where = "line " + std::to_string(line);
    record.fields = {};
    if (!record.problem.empty()) {
      ended_ = true;
      return true;
    }
    if (row_.size() != plan_.field_of.size()) {
      record.problem = std::to_string(row_.size()) + (row_.size() == 1 ? " field" : " fields") +
                       " where the header row has " + std::to_string(plan_.field_of.size());
      return true;
    }
    for (std::size_t c = 0; c < row_.size(); ++c) {
      const int field = plan_.field_of[c];
      if (field == 0) {
        if (!row_[c].empty()) foreign_.Count(plan_.names[c]);
        continue;
      }
      std::string& text = record.fields[static_cast<std::size_t>(field)];
      text = row_[c];
      if (!text.empty()) text += plan_.suffix[c];
    }
    return true;
  }

 private:
  std::string text_;
  CsvReader csv_;
  ColumnPlan plan_;
  std::vector<std::string> row_;
  bool ended_ = false;
};

}  // namespace

ColumnPlan PlanColumns(const std::vector<std::string>& header, const ColumnOptions& options) {
  ColumnPlan plan;
  if (const Preset* preset = PresetOf(header)) {
    plan = {.kind = std::string(preset->kind), .names = header};
    plan.field_of.assign(header.size(), 0);
    plan.suffix.assign(header.size(), "");
    for (const PresetColumn& column : preset->columns) {
      if (const auto found = ColumnNamed(header, column.name)) {
        plan.field_of[*found] = column.field;
        plan.suffix[*found] = column.suffix;
      }
    }
  } else {
    plan = CaptionPlan(header);
    const bool captions =
        std::any_of(plan.field_of.begin(), plan.field_of.end(), [](int f) { return f != 0; });
    if (!captions && options.maps.empty()) {
      throw FormatError(
          "line 1: missing header row: the first row names the columns (Title, Actors, "
          "Release Year, Format, Rating, Value), or --map FIELD=COLUMN names them");
    }
    if (!captions) plan.kind = "a CSV file of the columns that --map names";
    std::string unknown;
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (plan.field_of[c] != 0 || options.skip_unknown || !options.maps.empty()) continue;
      unknown += (unknown.empty() ? "" : ", ") +
                 (header[c].empty() ? "column " + std::to_string(c + 1) + ", which has no caption"
                                    : "'" + header[c] + "'");
    }
    if (!unknown.empty()) {
      throw FormatError("line 1: columns that name no caption: " + unknown +
                        " (--skip-unknown-columns leaves them out)");
    }
  }
  for (const std::string& map : options.maps) ApplyMap(plan, header, map);
  return plan;
}

std::size_t KnownColumns(const std::vector<std::string>& header) {
  if (const Preset* preset = PresetOf(header)) return preset->needs.size();
  return static_cast<std::size_t>(std::count_if(
      header.begin(), header.end(), [](const std::string& name) { return CaptionOf(name) != 0; }));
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

SetFields FieldsSet(const std::vector<std::string>& sets) {
  SetFields fields;
  for (const std::string& set : sets) {
    const std::size_t equals = set.find('=');
    fields[static_cast<std::size_t>(FieldNamed(set.substr(0, equals)))] = set.substr(equals + 1);
  }
  return fields;
}

std::unique_ptr<RecordReader> CsvRecordReader(std::string text, char delimiter,
                                              const ColumnOptions& options) {
  return std::make_unique<Reader>(std::move(text), delimiter, options);
}

}  // namespace reelbox::tool
