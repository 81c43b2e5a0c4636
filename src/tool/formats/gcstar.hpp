#pragma once

// GCstar's film collections (.gcs files of collection type GCfilms). The fields: Title as
// title, Actors as actors (one line an actor), Release Year as date, Format as format,
// Rating as age (GCstar's minimum age: U 1, G 2, PG 5, PG-13 13, R 18, else the age), Value
// as the user field gcsfieldreelboxvalue; what one of those cannot give back as it was is
// kept whole in the user field gcsfieldreelbox, "REELBOX record".
#include <memory>
#include <ostream>
#include <pugixml.hpp>
#include <string>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// A reader of the GCstar file `name` parsed in `doc` (its root element is collection). A
/// collection of another type throws FormatError naming it.
std::unique_ptr<RecordReader> GcstarReader(pugi::xml_document doc, const std::string& name);

/// A writer of a GCstar film collection to `out`.
std::unique_ptr<RecordWriter> GcstarWriter(std::ostream& out);

}  // namespace reelbox::tool
