#include "tool/formats/gcstar.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tool/formats/field_text.hpp"
#include "tool/formats/xml_input.hpp"
#include "tool/formats/xml_output.hpp"

namespace reelbox::tool {
namespace {

constexpr char kFilms[] = "GCfilms";
constexpr char kValueField[] = "gcsfieldreelboxvalue";
constexpr char kOwnField[] = "gcsfieldreelbox";

/// The ratings that GCstar's minimum ages stand for.
constexpr std::array<std::pair<const char*, int>, 5> kAges = {
    {{"U", 1}, {"G", 2}, {"PG", 5}, {"PG-13", 13}, {"R", 18}}};

/// The Rating that a minimum age reads as: a rating of the table, else the age itself, and
/// nothing for 0 (no age given).
std::string RatingOfAge(std::string_view age) {
  for (const auto& [rating, years] : kAges) {
    if (age == std::to_string(years)) return rating;
  }
  return age == "0" ? std::string() : std::string(age);
}

/// The minimum age that a Rating is written as; nothing for a Rating that is no age.
std::optional<std::string> AgeOfRating(const std::string& rating) {
  for (const auto& [name, years] : kAges) {
    if (rating == name) return std::to_string(years);
  }
  if (IsPlainYear(rating) && rating.size() <= 2) return rating;
  return std::nullopt;
}

/// The year of a release date as GCstar writes one (dd/mm/yyyy); any other text as it is.
std::string YearOfDate(const std::string& date) {
  const std::size_t slash = date.rfind('/');
  if (slash != std::string::npos && date.size() - slash == 5 &&
      std::count(date.begin(), date.end(), '/') == 2 && IsPlainYear(date.substr(slash + 1))) {
    return date.substr(slash + 1);
  }
  return date;
}

/// GCstar writes these for a field that holds nothing.
bool HoldsNothing(std::string_view value) {
  return value.empty() || value == "0" || value == "none";
}

class Reader : public FieldsReader {
 public:
  Reader(pugi::xml_document doc, std::string name)
      : FieldsReader(std::move(name)), doc_(std::move(doc)) {
    const pugi::xml_node root = doc_.document_element();
    const std::string type = root.attribute("type").value();
    if (type != kFilms) {
      throw FormatError("a GCstar collection of type '" + type +
                        "', not a film collection (GCfilms)");
    }
    version_ = root.attribute("version").value();
    Restart();
  }

  std::string Kind() const override {
    return std::string("a GCstar film collection (GCfilms") +
           (version_.empty() ? "" : ", GCstar " + version_) + ")";
  }

  bool NextFields(FieldTexts& fields, std::string& where) override {
    while (next_ && !(next_.type() == pugi::node_element && LocalName(next_) == "item")) {
      next_ = next_.next_sibling();
    }
    if (!next_) return false;
    const pugi::xml_node item = next_;
    next_ = next_.next_sibling();
    ++items_;
    where = "item " + std::to_string(items_) + " (id " + IdOf(item) + ")";
    ReadItem(item, fields);
    return true;
  }

  void Restart() override {
    next_ = doc_.document_element().first_child();
    items_ = 0;
  }

 private:
  static std::string IdOf(const pugi::xml_node& item) {
    if (const pugi::xml_attribute id = item.attribute("id")) return id.value();
    return TextWithin(ChildNamed(item, "id"));
  }

  /// Since GCstar 1.2 the short fields are attributes of the item and the others elements
  /// in it; before, every field was an element. Both are read.
  void ReadItem(const pugi::xml_node& item, FieldTexts& fields) {
    fields = {};
    RecordForeign foreign;
    for (const pugi::xml_attribute& attribute : item.attributes()) {
      Take(attribute.name(), attribute.value(), fields, foreign);
    }
    for (const pugi::xml_node& child : item.children()) {
      if (child.type() != pugi::node_element) continue;
      if (LocalName(child) == "actors") {
        fields[2] = ActorsOf(child, foreign);
      } else {
        Take(LocalName(child), TextWithin(child), fields, foreign);
      }
    }
    if (kept_) {
      const auto kept = KeptFields::Read(*kept_);
      for (int i = 1; i <= kFieldCount; ++i) {
        if (const auto& text = kept[static_cast<std::size_t>(i)]) {
          fields[static_cast<std::size_t>(i)] = *text;
        }
      }
      kept_.reset();
    }
    foreign.CountIn(foreign_);
  }

  void Take(std::string_view name, const std::string& value, FieldTexts& fields,
            RecordForeign& foreign) {
    if (name == "title") {
      fields[1] = value;
    } else if (name == "date") {
      fields[3] = YearOfDate(value);
    } else if (name == "format") {
      fields[4] = value;
    } else if (name == "age") {
      fields[5] = RatingOfAge(value);
    } else if (name == kValueField) {
      fields[6] = value;
    } else if (name == kOwnField) {
      kept_ = value;
    } else if (name != "id" && !HoldsNothing(value)) {
      foreign.Add(name);
    }
  }

  /// The actors of the actors element: one a line, in its first column (a role in the second
  /// is left out), or, as older files hold them, a text.
  static std::string ActorsOf(const pugi::xml_node& actors, RecordForeign& foreign) {
    std::vector<std::string> names;
    bool lines = false;
    for (const pugi::xml_node& line : actors.children("line")) {
      lines = true;
      const pugi::xml_node first = ChildNamed(line, "col");
      names.push_back(TextWithin(first));
      for (pugi::xml_node other = first.next_sibling(); other; other = other.next_sibling()) {
        if (LocalName(other) == "col" && !TextWithin(other).empty()) {
          foreign.Add("actors (the roles)");
        }
      }
    }
    return lines ? JoinedActors(names) : TextWithin(actors);
  }

  pugi::xml_document doc_;
  std::string version_;
  pugi::xml_node next_;
  std::int64_t items_ = 0;
  std::optional<std::string> kept_;
};

class Writer : public RecordWriter {
 public:
  explicit Writer(std::ostream& out) : out_(out) {
    pugi::xml_node declaration = doc_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    collection_ = doc_.append_child("collection");
    collection_.append_attribute("type") = kFilms;
    items_ = collection_.append_attribute("items");
    collection_.append_attribute("version") = "1.7.3";
    max_id_ = collection_.append_child("information").append_child("maxId");
    pugi::xml_node fields = collection_.append_child("userCollection").append_child("fields");
    UserField(fields, kValueField, "Value", "short text");
    UserField(fields, kOwnField, "REELBOX record", "long text");
  }

  void Add(std::int64_t slot, const ItemRecord& record) override {
    const FieldTexts texts = GlyphTexts(record);
    pugi::xml_node item = item_doc_.New("item");
    item.append_attribute("id") = static_cast<long long>(slot);
    KeptFields kept;
    const auto keep_unless = [&](int field, bool back) {
      if (!back) kept.Keep(field, texts[static_cast<std::size_t>(field)]);
    };
    item.append_attribute("title") = texts[1].c_str();
    keep_unless(1, !texts[1].starts_with(' '));
    if (IsPlainYear(texts[3])) item.append_attribute("date") = texts[3].c_str();
    keep_unless(3, texts[3].empty() || IsPlainYear(texts[3]));
    if (!texts[4].empty()) item.append_attribute("format") = texts[4].c_str();
    keep_unless(4, !texts[4].starts_with(' '));
    const std::optional<std::string> age = AgeOfRating(texts[5]);
    if (age) item.append_attribute("age") = age->c_str();
    keep_unless(5, texts[5].empty() || (age && RatingOfAge(*age) == texts[5]));
    if (!texts[6].empty()) item.append_attribute(kValueField) = texts[6].c_str();
    keep_unless(6, !texts[6].starts_with(' '));
    if (const std::vector<std::string> rows = ActorRows(texts[2]); !rows.empty()) {
      pugi::xml_node actors = item.append_child("actors");
      for (const std::string& actor : rows) {
        actors.append_child("line").append_child("col").text().set(actor.c_str());
      }
    }
    keep_unless(2, ActorsComeBack(texts[2]));
    if (!kept.Empty()) item.append_child(kOwnField).text().set(kept.Text().c_str());
    PrintElement(item, 1, items_text_);
    ++count_;
    max_slot_ = std::max(max_slot_, slot);
  }

  void Finish() override {
    items_.set_value(static_cast<long long>(count_));
    max_id_.text().set(static_cast<long long>(max_slot_));
    WriteAround(doc_, "collection", items_text_, out_);
  }

 private:
  static void UserField(pugi::xml_node& fields, const char* name, const char* label,
                        const char* type) {
    pugi::xml_node field = fields.append_child("field");
    field.append_attribute("value") = name;
    field.append_attribute("label") = label;
    field.append_attribute("type") = type;
    field.append_attribute("group") = "REELBOX";
    field.append_attribute("init") = "";
  }

  std::ostream& out_;
  pugi::xml_document doc_;   // the head: the collection, its counts and its user fields
  RecordElements item_doc_;  // the item being made
  std::string items_text_;   // the items, printed
  pugi::xml_node collection_;
  pugi::xml_attribute items_;
  pugi::xml_node max_id_;
  std::int64_t count_ = 0;
  std::int64_t max_slot_ = 0;
};

}  // namespace

std::unique_ptr<RecordReader> GcstarReader(pugi::xml_document doc, const std::string& name) {
  return std::make_unique<Reader>(std::move(doc), name);
}

std::unique_ptr<RecordWriter> GcstarWriter(std::ostream& out) {
  return std::make_unique<Writer>(out);
}

}  // namespace reelbox::tool
