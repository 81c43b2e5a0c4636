#include "tool/formats/output_format.hpp"

#include "tool/formats/gcstar.hpp"
#include "tool/formats/sqlite_database.hpp"
#include "tool/formats/tellico.hpp"

namespace reelbox::tool {

std::unique_ptr<RecordWriter> FormatWriter(std::string_view name, std::ostream& out,
                                           const TextOptions& text) {
  if (name == "csv") return CsvWriter(out, text);
  if (name == "json") return JsonWriter(out, text);
  if (name == "tellico") return TellicoWriter(out, true);
  if (name == "tellico-xml") return TellicoWriter(out, false);
  if (name == "gcstar") return GcstarWriter(out);
  if (name == "sqlite") return SqliteWriter(out);
  return nullptr;
}

bool IsTextFormat(std::string_view name) { return name == "csv" || name == "json"; }

bool WritesBinary(std::string_view name) { return name == "tellico" || name == "sqlite"; }

}  // namespace reelbox::tool
