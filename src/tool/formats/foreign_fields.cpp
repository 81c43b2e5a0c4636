#include "tool/formats/foreign_fields.hpp"

#include <algorithm>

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

void RecordForeign::Add(std::string_view name) {
  if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.emplace_back(name);
}

void RecordForeign::CountIn(ForeignFields& fields) const {
  for (const std::string& name : names_) fields.Count(name);
}

}  // namespace reelbox::tool
