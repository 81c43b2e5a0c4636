#include "activities/add_records.hpp"

namespace reelbox {

void AddRecords(ProgramState& /*state*/) {}

}  // namespace reelbox
