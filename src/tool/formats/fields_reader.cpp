#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

const std::vector<std::string>& FieldsReader::Columns() const {
  static const std::vector<std::string> captions(kFieldCaptions.begin() + 1, kFieldCaptions.end());
  return captions;
}

bool FieldsReader::Next(SourceRecord& record) {
  if (!NextFields(fields_, where_)) return false;
  record.values.assign(fields_.begin() + 1, fields_.end());
  record.place = name_ + ": " + where_;
  record.problem.clear();
  return true;
}

void FieldsReader::Rewind() {
  foreign_ = {};
  Restart();
}

}  // namespace reelbox::tool
