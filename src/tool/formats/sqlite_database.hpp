#pragma once

// SQLite databases of the records: the table records, with each record's slot, its six
// fields as text (title, actors, release_year, format, rating, value) and the Value's amount
// in cents (value_cents, NULL where the Value does not begin with a number), with indexes on
// the title, the release year and the amount (a Format or a Rating, of a few texts each,
// is found as soon by reading the table).
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

/// The table of the records.
inline constexpr char kRecordsTable[] = "records";

/// Whether the bytes begin as a SQLite database does.
bool LooksLikeSqlite(std::string_view bytes);

/// A reader of the table records of the database `name` in `bytes`, which it copies: the database
/// is opened read-only in memory, with views, triggers, attached databases and extensions
/// off and no schema trusted, and no table but records may be read. A database that cannot
/// be read, or without the table, throws FormatError.
std::unique_ptr<RecordReader> SqliteReader(std::string_view bytes, const std::string& name);

/// A writer of such a database to `out`, made in memory and written whole at the end.
std::unique_ptr<RecordWriter> SqliteWriter(std::ostream& out);

}  // namespace reelbox::tool
