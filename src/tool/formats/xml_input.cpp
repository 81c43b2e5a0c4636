#include "tool/formats/xml_input.hpp"

#include <algorithm>
#include <string>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {
namespace {

/// Whether a character reference at `pos` ("&#0;", "&#x00;") stands for the zero byte.
bool RefersToZero(std::string_view bytes, std::size_t pos) {
  std::size_t i = pos + 2;
  const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  while (i < bytes.size() && bytes[i] == '0') ++i;
  return i > digits && i < bytes.size() && bytes[i] == ';';
}

/// The line and column of a byte offset, counted from 1.
std::string PlaceOf(std::string_view bytes, std::ptrdiff_t offset) {
  const auto end = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, offset));
  const std::string_view before = bytes.substr(0, std::min(end, bytes.size()));
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column =
      before.size() - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool LooksLikeXml(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

void LoadXml(pugi::xml_document& doc, std::string_view bytes) {
  for (std::size_t pos = bytes.find("&#"); pos != std::string_view::npos;
       pos = bytes.find("&#", pos + 2)) {
    if (RefersToZero(bytes, pos)) {
      throw FormatError("not well-formed XML (" + PlaceOf(bytes, static_cast<std::ptrdiff_t>(pos)) +
                        ": a reference to the zero byte, which XML does not allow)");
    }
  }
  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed) {
    throw FormatError("not well-formed XML (" + PlaceOf(bytes, parsed.offset) + ": " +
                      parsed.description() + ")");
  }
  for (const pugi::xml_node& node : doc.children()) {
    if (node.type() == pugi::node_doctype &&
        std::string_view(node.value()).find('[') != std::string_view::npos) {
      throw FormatError(
          "its document type declaration declares entities or elements of its own, which "
          "reelbox-data never reads: the file is refused");
    }
  }
  if (!doc.document_element()) throw FormatError("XML without any element");
}

std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  }
  return {};
}

std::string TextWithin(const pugi::xml_node& node) {
  std::string text;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else if (child.type() == pugi::node_element) {
      text += TextWithin(child);
    }
  }
  return text;
}

}  // namespace reelbox::tool
