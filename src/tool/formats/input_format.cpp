#include "tool/formats/input_format.hpp"

#include <string>
#include <vector>

#include "tool/csv.hpp"
#include "tool/formats/gcstar.hpp"
#include "tool/formats/sqlite_database.hpp"
#include "tool/formats/tellico.hpp"
#include "tool/formats/xml_input.hpp"
#include "tool/formats/zip_archive.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

/// The line of the text (each CR LF, LF or CR ends one) that the byte at `offset` stands on.
int LineOf(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

/// The CSV file in UTF-8, or why it is not in the encoding named.
std::string CsvInUtf8(std::string_view bytes, TextEncoding encoding) {
  std::size_t bad = 0;
  std::optional<std::string> text = TextInUtf8(bytes, encoding, bad);
  if (text) return std::move(*text);
  const std::string where = "line " + std::to_string(LineOf(bytes, bad)) + ": ";
  const std::string byte = Shown(bytes.substr(bad, 1));
  if (encoding != TextEncoding::kUtf8) {
    throw FormatError(where + "the byte " + byte + " is no character of the encoding named");
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    throw FormatError(where +
                      "not UTF-8 but UTF-16 (it begins with the byte order mark of UTF-16); "
                      "save it as UTF-8");
  }
  throw FormatError(where + "not UTF-8 (the byte " + byte +
                    "); name the file's encoding with --encoding cp1252, latin1 or cp437");
}

/// Refuses the CSV options for a file that is no CSV file.
void NoCsvOptions(const InputOptions& options, const RecordReader& reader) {
  if (!options.columns.maps.empty()) {
    throw FormatError("--map names the columns of a CSV file, and this is " + reader.Kind());
  }
}

std::unique_ptr<RecordReader> XmlReader(std::string_view bytes, bool zipped) {
  pugi::xml_document doc;
  LoadXml(doc, bytes);
  const std::string_view root = LocalName(doc.document_element());
  if (root == "tellico") return TellicoReader(std::move(doc), zipped);
  if (zipped) throw FormatError("tellico.xml of the zip archive is no Tellico file");
  if (root == "collection") return GcstarReader(std::move(doc));
  throw FormatError("XML whose root element is <" + Shown(root) +
                    ">, neither a Tellico file (<tellico>) nor a GCstar one (<collection>)");
}

}  // namespace

char FoundDelimiter(std::string_view text) {
  char found = ',';
  std::size_t most_known = 0;
  std::size_t most_columns = 0;
  for (const char delimiter : {',', ';', '\t'}) {
    CsvReader reader(text, delimiter);
    std::vector<std::string> header;
    int line = 0;
    std::string error;
    reader.Next(header, line, error);
    const std::size_t known = KnownColumns(header);
    if (known > most_known || (known == most_known && header.size() > most_columns)) {
      found = delimiter;
      most_known = known;
      most_columns = header.size();
    }
  }
  return found;
}

std::unique_ptr<RecordReader> OpenRecordReader(std::string_view bytes,
                                               const InputOptions& options) {
  std::unique_ptr<RecordReader> reader;
  if (LooksLikeZip(bytes)) {
    reader = XmlReader(UnzippedMember(bytes, kTellicoMember), true);
  } else if (LooksLikeSqlite(bytes)) {
    reader = SqliteReader(bytes);
  } else if (LooksLikeXml(bytes)) {
    reader = XmlReader(bytes, false);
  } else {
    std::string text = CsvInUtf8(bytes, options.encoding);
    const char delimiter = options.delimiter ? *options.delimiter : FoundDelimiter(text);
    return CsvRecordReader(std::move(text), delimiter, options.columns);
  }
  NoCsvOptions(options, *reader);
  return reader;
}

}  // namespace reelbox::tool
