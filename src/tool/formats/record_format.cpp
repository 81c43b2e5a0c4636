#include "tool/formats/record_format.hpp"

namespace reelbox::tool {

void ForeignFields::Count(std::string_view name) {
  const auto found = index_.find(name);
  if (found != index_.end()) {
    ++fields_[found->second].records;
    return;
  }
  index_.emplace(std::string(name), fields_.size());
  fields_.push_back({std::string(name), 1});
}

std::string ForeignFields::Listed() const {
  std::string listed;
  for (const Field& field : fields_) {
    if (!listed.empty()) listed += ", ";
    listed += field.name + " (" + std::to_string(field.records) +
              (field.records == 1 ? " record)" : " records)");
  }
  return listed;
}

}  // namespace reelbox::tool
