#include "tool/formats/input_format.hpp"

#include "tool/formats/gcstar.hpp"
#include "tool/formats/record_format.hpp"
#include "tool/formats/sqlite_database.hpp"
#include "tool/formats/tellico.hpp"
#include "tool/formats/xml_input.hpp"
#include "tool/formats/zip_archive.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

std::unique_ptr<RecordReader> XmlReader(std::string_view bytes, bool zipped,
                                        const std::string& name) {
  pugi::xml_document doc;
  LoadXml(doc, bytes);
  const std::string_view root = LocalName(doc.document_element());
  if (root == "tellico") return TellicoReader(std::move(doc), zipped, name);
  if (zipped) throw FormatError("tellico.xml of the zip archive is no Tellico file");
  if (root == "collection") return GcstarReader(std::move(doc), name);
  throw FormatError("XML whose root element is <" + Shown(root) +
                    ">, neither a Tellico file (<tellico>) nor a GCstar one (<collection>)");
}

}  // namespace

bool IsFormatOfItsOwn(std::string_view first_bytes) {
  return LooksLikeZip(first_bytes) || LooksLikeSqlite(first_bytes) || LooksLikeXml(first_bytes);
}

std::unique_ptr<RecordReader> FormatReader(std::string_view bytes, const std::string& name) {
  if (LooksLikeZip(bytes)) return XmlReader(UnzippedMember(bytes, kTellicoMember), true, name);
  if (LooksLikeSqlite(bytes)) return SqliteReader(bytes, name);
  return XmlReader(bytes, false, name);
}

}  // namespace reelbox::tool
