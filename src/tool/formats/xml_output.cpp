#include "tool/formats/xml_output.hpp"

namespace reelbox::tool {
namespace {

/// Appends what pugixml prints to a string.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& text) : text_(text) {}
  void write(const void* data, std::size_t size) override {
    text_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& text_;
};

}  // namespace

pugi::xml_node RecordElements::New(const char* name) {
  constexpr int kBetweenResets = 256;
  if (++made_ == kBetweenResets) {
    doc_.reset();
    made_ = 0;
  }
  return doc_.append_child(name);
}

void PrintElement(const pugi::xml_node& node, unsigned depth, std::string& text, bool indented) {
  StringWriter writer(text);
  if (indented) {
    node.print(writer, kXmlIndent, pugi::format_default, pugi::encoding_utf8, depth);
    return;
  }
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  text += '\n';
}

std::pair<std::string, std::string> PrintedAround(const pugi::xml_document& head,
                                                  std::string_view element) {
  std::string text;
  StringWriter writer(text);
  head.save(writer, kXmlIndent, pugi::format_default, pugi::encoding_utf8);
  // The end tag stands on a line of its own, after the elements it holds.
  const std::size_t end_tag = text.rfind("</" + std::string(element) + ">");
  const std::size_t line = text.rfind('\n', end_tag) + 1;
  return {text.substr(0, line), text.substr(line)};
}

void WriteAround(const pugi::xml_document& head, std::string_view element, const std::string& inner,
                 std::ostream& out) {
  const auto [before, after] = PrintedAround(head, element);
  out << before << inner << after;
}

}  // namespace reelbox::tool
