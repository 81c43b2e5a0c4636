#include "tool/formats/sqlite_database.hpp"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "text/amount.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"
#include "tool/formats/field_text.hpp"

namespace reelbox::tool {
namespace {

/// The columns of the six fields, in field order (element 0 unused).
constexpr std::array<const char*, 7> kColumns = {"",       "title",  "actors", "release_year",
                                                 "format", "rating", "value"};
constexpr std::int64_t kLongestText = std::int64_t{1} << 20;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

/// Lets a statement read the table of the records and nothing else.
int OnlyTheRecords(void*, int action, const char* table, const char*, const char*, const char*) {
  if (action == SQLITE_SELECT) return SQLITE_OK;
  if (action == SQLITE_READ && table != nullptr && std::strcmp(table, kRecordsTable) == 0) {
    return SQLITE_OK;
  }
  return SQLITE_DENY;
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (why.starts_with("no such table")) {
      throw FormatError(std::string("a SQLite database without the table ") + kRecordsTable +
                        " (export --format sqlite writes it)");
    }
    throw FormatError("a SQLite database that cannot be read (" + why + ")");
  }
  return Statement(statement);
}

/// The database of `bytes`, opened read-only in memory with everything a hostile schema
/// could use switched off.
Database OpenReadOnly(std::string_view bytes) {
  sqlite3* opened = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(":memory:", &opened, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(opened);
    throw FormatError("cannot open a SQLite database in memory");
  }
  Database db(opened);
  for (const int option : {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_VIEW,
                           SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION}) {
    sqlite3_db_config(db.get(), option, 0, nullptr);
  }
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, static_cast<int>(kLongestText));
  const auto size = static_cast<sqlite3_int64>(bytes.size());
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() + 1));
  if (copy == nullptr) throw FormatError("no memory for the SQLite database");
  std::memcpy(copy, bytes.data(), bytes.size());
  if (sqlite3_deserialize(db.get(), "main", copy, size, size,
                          SQLITE_DESERIALIZE_READONLY | SQLITE_DESERIALIZE_FREEONCLOSE) !=
      SQLITE_OK) {
    throw FormatError(std::string("a SQLite database that cannot be read (") +
                      sqlite3_errmsg(db.get()) + ")");
  }
  sqlite3_set_authorizer(db.get(), OnlyTheRecords, nullptr);
  return db;
}

class Reader : public FieldsReader {
 public:
  Reader(std::string_view bytes, std::string name)
      : FieldsReader(std::move(name)), db_(OpenReadOnly(bytes)) {
    const Statement probe = Prepare(db_.get(), std::string("SELECT * FROM ") + kRecordsTable);
    const int columns = sqlite3_column_count(probe.get());
    field_of_.assign(static_cast<std::size_t>(columns), 0);
    bool any = false;
    for (int c = 0; c < columns; ++c) {
      const std::string column = UpperAscii(sqlite3_column_name(probe.get(), c));
      names_.push_back(sqlite3_column_name(probe.get(), c));
      if (column == "SLOT") slot_column_ = c;
      for (int i = 1; i <= kFieldCount; ++i) {
        if (column == UpperAscii(kColumns[static_cast<std::size_t>(i)])) {
          field_of_[static_cast<std::size_t>(c)] = i;
          any = true;
        }
      }
      if (column == "VALUE_CENTS") field_of_[static_cast<std::size_t>(c)] = -1;
    }
    if (!any) {
      throw FormatError(std::string("the table ") + kRecordsTable +
                        " holds none of the columns title, actors, release_year, format, "
                        "rating and value");
    }
    rows_ = Prepare(db_.get(), std::string("SELECT * FROM ") + kRecordsTable +
                                   (slot_column_ >= 0 ? " ORDER BY slot" : ""));
  }

  std::string Kind() const override {
    return std::string("a SQLite database (its table ") + kRecordsTable + ")";
  }

  void Restart() override {
    sqlite3_reset(rows_.get());
    row_ = 0;
  }

  bool NextFields(FieldTexts& fields, std::string& where) override {
    const int stepped = sqlite3_step(rows_.get());
    if (stepped == SQLITE_DONE) return false;
    if (stepped != SQLITE_ROW) {
      throw FormatError(std::string("the database cannot be read further (") +
                        sqlite3_errmsg(db_.get()) + ")");
    }
    ++row_;
    fields = {};
    for (std::size_t c = 0; c < field_of_.size(); ++c) {
      const int column = static_cast<int>(c);
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows_.get(), column));
      const std::string value(text == nullptr ? "" : text,
                              static_cast<std::size_t>(sqlite3_column_bytes(rows_.get(), column)));
      if (field_of_[c] > 0) {
        fields[static_cast<std::size_t>(field_of_[c])] = value;
      } else if (field_of_[c] == 0 && column != slot_column_ && !value.empty()) {
        foreign_.Count(names_[c]);
      }
    }
    where = slot_column_ >= 0 ? "slot " + SlotText(sqlite3_column_text(rows_.get(), slot_column_))
                              : "row " + std::to_string(row_);
    return true;
  }

 private:
  static std::string SlotText(const unsigned char* text) {
    return text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
  }

  Database db_;
  Statement rows_;
  std::vector<int> field_of_;  // for each column: a field 1 to 6, -1 for value_cents, or 0
  std::vector<std::string> names_;
  int slot_column_ = -1;
  std::int64_t row_ = 0;
};

void Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string why = message == nullptr ? "" : message;
    sqlite3_free(message);
    throw FormatError("cannot make the SQLite database (" + why + ")");
  }
}

/// The amount of a Value in cents, as the program's totals count it; nothing when the Value
/// does not begin with a number or the cents pass what a column holds.
std::optional<std::int64_t> CentsOf(std::string_view value) {
  if (!BeginsWithNumber(value)) return std::nullopt;
  const double cents = RoundHalfEven(AmountOf(value) * 100.0);
  if (!(std::fabs(cents) < 9.2e18)) return std::nullopt;
  return static_cast<std::int64_t>(cents);
}

class Writer : public RecordWriter {
 public:
  explicit Writer(std::ostream& out) : out_(out) {
    sqlite3* opened = nullptr;
    // In SQLite's memdb, whose pages are one buffer that is written out without a copy.
    if (sqlite3_open_v2(
            "file:reelbox-export?vfs=memdb", &opened,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
            nullptr) != SQLITE_OK) {
      sqlite3_close(opened);
      throw FormatError("cannot make a SQLite database in memory");
    }
    db_.reset(opened);
    // Room for the pages of a full data file from the start, so that the buffer is not
    // copied as it grows (it still may, past that).
    constexpr sqlite3_int64 kRoom = sqlite3_int64{16} << 20;
    auto* room = static_cast<unsigned char*>(sqlite3_malloc64(kRoom));
    if (room == nullptr || sqlite3_deserialize(db_.get(), "main", room, 0, kRoom,
                                               SQLITE_DESERIALIZE_FREEONCLOSE |
                                                   SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK) {
      throw FormatError("cannot make a SQLite database in memory");
    }
    // The database lives in memory until it is written whole: it needs no journal.
    Execute(db_.get(), "PRAGMA journal_mode = OFF; PRAGMA temp_store = MEMORY;");
    Execute(db_.get(),
            "CREATE TABLE records (\n"
            "  slot INTEGER PRIMARY KEY,\n"
            "  title TEXT NOT NULL COLLATE NOCASE,\n"
            "  actors TEXT NOT NULL COLLATE NOCASE,\n"
            "  release_year TEXT NOT NULL,\n"
            "  format TEXT NOT NULL COLLATE NOCASE,\n"
            "  rating TEXT NOT NULL COLLATE NOCASE,\n"
            "  value TEXT NOT NULL,\n"
            "  value_cents INTEGER\n"
            ");\n"
            "BEGIN;");
    insert_ = Prepare(db_.get(),
                      "INSERT INTO records (slot, title, actors, release_year, format, rating, "
                      "value, value_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  }

  void Add(std::int64_t slot, const ItemRecord& record) override {
    const FieldTexts texts = GlyphTexts(record);
    sqlite3_stmt* insert = insert_.get();
    sqlite3_bind_int64(insert, 1, slot);
    for (int i = 1; i <= kFieldCount; ++i) {
      const std::string& text = texts[static_cast<std::size_t>(i)];
      sqlite3_bind_text(insert, i + 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    if (const auto cents = CentsOf(TrimTrailing(record.Field(kFieldCount)))) {
      sqlite3_bind_int64(insert, 8, *cents);
    } else {
      sqlite3_bind_null(insert, 8);
    }
    const int stepped = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (stepped != SQLITE_DONE) {
      throw FormatError(std::string("cannot write to the SQLite database (") +
                        sqlite3_errmsg(db_.get()) + ")");
    }
  }

  void Finish() override {
    insert_.reset();
    Execute(db_.get(),
            "COMMIT;\n"
            "CREATE INDEX records_title ON records (title);\n"
            "CREATE INDEX records_release_year ON records (release_year);\n"

            "CREATE INDEX records_value_cents ON records (value_cents);");
    sqlite3_int64 size = 0;
    const unsigned char* bytes =
        sqlite3_serialize(db_.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (bytes == nullptr) throw FormatError("cannot make the SQLite database (out of memory)");
    out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }

 private:
  std::ostream& out_;
  Database db_;
  Statement insert_;
};

}  // namespace

bool LooksLikeSqlite(std::string_view bytes) {
  return bytes.starts_with(std::string_view("SQLite format 3\0", 16));
}

std::unique_ptr<RecordReader> SqliteReader(std::string_view bytes, const std::string& name) {
  return std::make_unique<Reader>(bytes, name);
}

std::unique_ptr<RecordWriter> SqliteWriter(std::ostream& out) {
  return std::make_unique<Writer>(out);
}

}  // namespace reelbox::tool
