#pragma once

// XML of other programs, read as data only: no entity that a DTD declares is ever read or
// expanded, and no DTD or other file is fetched.
#include <pugixml.hpp>
#include <string_view>

namespace reelbox::tool {

/// Whether the bytes look like XML: after a byte order mark and blanks, a '<'.
bool LooksLikeXml(std::string_view bytes);

/// Parses XML from `bytes` into `doc`. A parse error throws FormatError with its line; a
/// document type declaration with an internal subset (where entities of its own would be
/// declared) and a character reference to the zero byte, which XML does not allow, are
/// refused.
void LoadXml(pugi::xml_document& doc, std::string_view bytes);

/// The name of an element without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);

/// The first child element of that name (without prefix); empty when none.
pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view name);

/// The text of an element and of the elements in it, joined; "" for none.
std::string TextWithin(const pugi::xml_node& node);

}  // namespace reelbox::tool
