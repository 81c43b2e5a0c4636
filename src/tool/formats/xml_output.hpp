#pragma once

// XML written by pugixml a record at a time, so that a file of many records needs no tree
// of them all: each record's element is printed as the whole document would print it, and
// the document's head, made last (it counts the records), is printed around them.
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace reelbox::tool {

/// The indentation of every XML file written.
inline constexpr char kXmlIndent[] = " ";

/// Where the element of each record is made: a document emptied only once every few
/// hundred records, which costs less than one made anew for each.
class RecordElements {
 public:
  /// A new element of that name, empty, in a document of its own.
  pugi::xml_node New(const char* name);

 private:
  pugi::xml_document doc_;
  int made_ = 0;
};

/// Prints the element `node` (and what it holds) at the end of `text`, at `depth`, as the
/// whole document would print it there; `indented`, one element a line, else all on one.
void PrintElement(const pugi::xml_node& node, unsigned depth, std::string& text,
                  bool indented = true);

/// The text of `head` printed whole, in two: before and from the end tag of its last element
/// named `element`, which holds elements of its own; what goes in it is to stand between.
std::pair<std::string, std::string> PrintedAround(const pugi::xml_document& head,
                                                  std::string_view element);

/// Writes to `out` the text of `head` printed whole, with `inner` put before the end tag of
/// its last element named `element`.
void WriteAround(const pugi::xml_document& head, std::string_view element, const std::string& inner,
                 std::ostream& out);

}  // namespace reelbox::tool
