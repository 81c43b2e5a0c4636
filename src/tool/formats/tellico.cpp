#include "tool/formats/tellico.hpp"

#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/program_state.hpp"
#include "tool/formats/field_text.hpp"
#include "tool/formats/xml_input.hpp"
#include "tool/formats/xml_output.hpp"
#include "tool/formats/zip_archive.hpp"

namespace reelbox::tool {
namespace {

constexpr int kVideoCollection = 3;
constexpr int kOldestSyntax = 10;
constexpr int kNewestSyntax = 11;
/// The title of the field that keeps what the others cannot give back.
constexpr char kOwnFieldTitle[] = "REELBOX record";
constexpr char kOwnField[] = "note";

/// What each type of Tellico collection holds, by its number.
std::string CollectionKind(int type) {
  static constexpr std::array<const char*, 14> kKinds = {
      "",           "a custom collection", "books", "videos",     "music",
      "references", "comic books",         "wines", "coins",      "stamps",
      "cards",      "video games",         "files", "board games"};
  return type >= 1 && type < static_cast<int>(kKinds.size())
             ? kKinds[static_cast<std::size_t>(type)]
             : "an unknown kind";
}

class Reader : public FieldsReader {
 public:
  Reader(pugi::xml_document doc, bool zipped, std::string name)
      : FieldsReader(std::move(name)), doc_(std::move(doc)), zipped_(zipped) {
    const pugi::xml_node root = doc_.document_element();
    const pugi::xml_attribute version = root.attribute("syntaxVersion");
    syntax_ = version.as_int(-1);
    if (!version || syntax_ < kOldestSyntax || syntax_ > kNewestSyntax) {
      throw FormatError(std::string("a Tellico file of syntax version '") + version.value() +
                        "', which reelbox-data does not know (it reads versions 10 and 11)");
    }
    const pugi::xml_node collection = ChildNamed(root, "collection");
    if (!collection) throw FormatError("a Tellico file without a collection");
    const int type = collection.attribute("type").as_int(-1);
    if (type != kVideoCollection) {
      throw FormatError("a Tellico collection of " + CollectionKind(type) + " (collection type " +
                        collection.attribute("type").value() +
                        "), not a video collection (type 3)");
    }
    for (const pugi::xml_node& field : ChildNamed(collection, "fields").children("field")) {
      titles_.emplace_back(field.attribute("name").value(), field.attribute("title").value());
      if (titles_.back().first == kOwnField && titles_.back().second == kOwnFieldTitle) {
        own_field_ = true;
      }
    }
    collection_ = collection;
    Restart();
  }

  std::string Kind() const override {
    return "a Tellico video collection (syntax version " + std::to_string(syntax_) +
           (zipped_ ? ", zipped as a .tc file)" : ")");
  }

  bool NextFields(FieldTexts& fields, std::string& where) override {
    while (next_ && !(next_.type() == pugi::node_element && LocalName(next_) == "entry")) {
      next_ = next_.next_sibling();
    }
    if (!next_) return false;
    const pugi::xml_node entry = next_;
    next_ = next_.next_sibling();
    ++entries_;
    where = "entry " + std::to_string(entries_) + " (id " + entry.attribute("id").value() + ")";
    ReadEntry(entry, fields);
    return true;
  }

  void Restart() override {
    next_ = collection_.first_child();
    entries_ = 0;
  }

 private:
  void ReadEntry(const pugi::xml_node& entry, FieldTexts& fields) {
    fields = {};
    RecordForeign foreign;
    for (const pugi::xml_node& child : entry.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(child);
      if (name == "title") {
        fields[1] = TextWithin(child);
      } else if (name == "casts") {
        fields[2] = CastText(child, foreign);
      } else if (name == "year") {
        fields[3] = TextWithin(child);
      } else if (name == "medium") {
        fields[4] = TextWithin(child);
      } else if (name == "certification") {
        fields[5] = TextWithin(child);
      } else if (name == "pur_price") {
        fields[6] = TextWithin(child);
      } else if (name == kOwnField && own_field_) {
        const auto kept = KeptFields::Read(TextWithin(child));
        for (int i = 1; i <= kFieldCount; ++i) {
          if (const auto& text = kept[static_cast<std::size_t>(i)]) {
            fields[static_cast<std::size_t>(i)] = *text;
          }
        }
      } else if (!TextWithin(child).empty()) {
        foreign.Add(FieldTitle(name));
      }
    }
    foreign.CountIn(foreign_);
  }

  /// The actors of a cast table, joined; a role in its second column is left out.
  std::string CastText(const pugi::xml_node& casts, RecordForeign& foreign) {
    std::vector<std::string> actors;
    for (const pugi::xml_node& row : casts.children()) {
      if (row.type() != pugi::node_element) continue;
      const pugi::xml_node first = ChildNamed(row, "column");
      actors.push_back(first ? TextWithin(first) : TextWithin(row));
      for (pugi::xml_node other = first.next_sibling(); other; other = other.next_sibling()) {
        if (LocalName(other) == "column" && !TextWithin(other).empty()) {
          foreign.Add(FieldTitle("cast") + " (the roles)");
        }
      }
    }
    return JoinedActors(actors);
  }

  /// The title of the field an element holds, as the collection names it.
  std::string FieldTitle(std::string_view element) const {
    for (const auto& [name, title] : titles_) {
      if (element == name || (element.size() == name.size() + 1 && element.starts_with(name) &&
                              element.back() == 's')) {
        return title.empty() ? name : title;
      }
    }
    return std::string(element);
  }

  pugi::xml_document doc_;
  bool zipped_;
  int syntax_ = 0;
  bool own_field_ = false;
  std::vector<std::pair<std::string, std::string>> titles_;
  pugi::xml_node collection_;
  pugi::xml_node next_;
  std::int64_t entries_ = 0;
};

/// The values of a choice field, in the order first met, each once.
class Choices {
 public:
  explicit Choices(std::vector<std::string> defaults) : values_(std::move(defaults)) {
    seen_.insert(values_.begin(), values_.end());
  }
  /// Whether Tellico's list of choices can hold the value (none holds a ';' or begins with a
  /// blank); if it can, it is one of them from now on.
  bool Take(const std::string& value) {
    if (value.find(';') != std::string::npos || value.starts_with(' ')) return false;
    if (seen_.insert(value).second) values_.push_back(value);
    return true;
  }
  std::string Listed() const {
    std::string listed;
    for (const std::string& value : values_) listed += (listed.empty() ? "" : ";") + value;
    return listed;
  }

 private:
  std::vector<std::string> values_;
  std::set<std::string> seen_;
};

class Writer : public RecordWriter {
 public:
  Writer(std::ostream& out, bool zipped) : out_(out), zipped_(zipped) {
    pugi::xml_node declaration = doc_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    doc_.append_child(pugi::node_doctype)
        .set_value(
            "tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
            "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\"");
    pugi::xml_node root = doc_.append_child("tellico");
    root.append_attribute("xmlns") = "http://periapsis.org/tellico/";
    root.append_attribute("syntaxVersion") = "11";
    collection_ = root.append_child("collection");
    collection_.append_attribute("title") = kDatabaseTitle;
    collection_.append_attribute("type") = "3";
    fields_ = collection_.append_child("fields");
  }

  void Add(std::int64_t slot, const ItemRecord& record) override {
    const FieldTexts texts = GlyphTexts(record);
    pugi::xml_node entry = entry_doc_.New("entry");
    entry.append_attribute("id") = static_cast<long long>(slot);
    KeptFields kept;
    const auto keep_unless = [&](int field, bool back) {
      if (!back) kept.Keep(field, texts[static_cast<std::size_t>(field)]);
    };
    entry.append_child("title").text().set(texts[1].c_str());
    keep_unless(1, !texts[1].starts_with(' '));
    if (const std::vector<std::string> rows = ActorRows(texts[2]); !rows.empty()) {
      pugi::xml_node casts = entry.append_child("casts");
      for (const std::string& actor : rows) {
        casts.append_child("cast").append_child("column").text().set(actor.c_str());
      }
    }
    keep_unless(2, ActorsComeBack(texts[2]));
    if (IsPlainYear(texts[3])) entry.append_child("year").text().set(texts[3].c_str());
    keep_unless(3, texts[3].empty() || IsPlainYear(texts[3]));
    AddChoice(entry, "medium", texts[4], media_, kept, 4);
    AddChoice(entry, "certification", texts[5], certifications_, kept, 5);
    if (!texts[6].empty()) entry.append_child("pur_price").text().set(texts[6].c_str());
    keep_unless(6, !texts[6].starts_with(' '));
    if (!kept.Empty()) entry.append_child(kOwnField).text().set(kept.Text().c_str());
    // Zipped, where no one reads it, an entry is one line: less to pack.
    PrintElement(entry, 2, entries_, !zipped_);
  }

  void Finish() override {
    DefineFields();
    if (!zipped_) {
      WriteAround(doc_, "collection", entries_, out_);
      return;
    }
    const auto [before, after] = PrintedAround(doc_, "collection");
    out_ << ZipArchiveOf(kTellicoMember, {before, entries_, after});
  }

 private:
  static void AddChoice(pugi::xml_node& entry, const char* name, const std::string& text,
                        Choices& choices, KeptFields& kept, int field) {
    if (text.empty()) return;
    entry.append_child(name).text().set(text.c_str());
    if (!choices.Take(text)) kept.Keep(field, text);
  }

  pugi::xml_node Field(const char* name, const char* title, const char* category, const char* type,
                       const char* flags, const char* format) {
    pugi::xml_node field = fields_.append_child("field");
    field.append_attribute("name") = name;
    field.append_attribute("title") = title;
    field.append_attribute("category") = category;
    field.append_attribute("type") = type;
    field.append_attribute("flags") = flags;
    field.append_attribute("format") = format;
    return field;
  }

  void DefineFields() {
    Field("title", "Title", "General", "1", "8", "1");
    pugi::xml_node cast = Field("cast", "Cast", "Cast", "8", "3", "2");
    for (const auto& [name, value] :
         {std::pair{"columns", "2"}, std::pair{"column1", "Actor/Actress"},
          std::pair{"column2", "Role"}}) {
      pugi::xml_node prop = cast.append_child("prop");
      prop.append_attribute("name") = name;
      prop.text().set(value);
    }
    Field("year", "Year", "General", "6", "2", "4");
    Field("medium", "Medium", "General", "3", "2", "4").append_attribute("allowed") =
        media_.Listed().c_str();
    Field("certification", "Certification", "General", "3", "2", "4").append_attribute("allowed") =
        certifications_.Listed().c_str();
    Field("pur_price", "Purchase Price", "Personal", "1", "0", "4");
    pugi::xml_node own = Field(kOwnField, kOwnFieldTitle, "REELBOX", "2", "0", "4");
    own.append_attribute("i18n") = "false";
    own.append_attribute("description") =
        "The fields of the REELBOX record that the fields above cannot give back as they were";
  }

  std::ostream& out_;
  bool zipped_;
  pugi::xml_document doc_;  // the head: the collection and its fields
  pugi::xml_node collection_;
  pugi::xml_node fields_;
  RecordElements entry_doc_;  // the entry being made
  std::string entries_;       // the entries, printed
  Choices media_{{"DVD", "VHS", "VCD", "DivX", "Blu-ray", "HD DVD"}};
  Choices certifications_{{"U (USA)", "G (USA)", "PG (USA)", "PG-13 (USA)", "R (USA)"}};
};

}  // namespace

std::unique_ptr<RecordReader> TellicoReader(pugi::xml_document doc, bool zipped,
                                            const std::string& name) {
  return std::make_unique<Reader>(std::move(doc), zipped, name);
}

std::unique_ptr<RecordWriter> TellicoWriter(std::ostream& out, bool zipped) {
  return std::make_unique<Writer>(out, zipped);
}

}  // namespace reelbox::tool
