#pragma once

// Tellico's video collections (collection type 3, syntax version 11), bare XML or zipped as
// the .tc file Tellico saves. The fields: Title as title, Actors as cast (one row an actor),
// Release Year as year, Format as medium, Rating as certification, Value as pur_price; what
// one of those cannot give back as it was is kept whole in the field note, "REELBOX record".
#include <memory>
#include <ostream>
#include <pugixml.hpp>
#include <string_view>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// The member of a .tc file that holds the collection.
inline constexpr char kTellicoMember[] = "tellico.xml";

/// A reader of the Tellico file `name` parsed in `doc` (its root element is tellico);
/// `zipped` when it came out of a .tc file. A collection of another type, or of a syntax
/// version it does not know, throws FormatError naming it.
std::unique_ptr<RecordReader> TellicoReader(pugi::xml_document doc, bool zipped,
                                            const std::string& name);

/// A writer of a Tellico video collection to `out`: the XML alone, or zipped as a .tc file.
std::unique_ptr<RecordWriter> TellicoWriter(std::ostream& out, bool zipped);

}  // namespace reelbox::tool
