#include "reports/print_database.hpp"

namespace reelbox {

void PrintDatabase(ProgramState& /*state*/) {}

}  // namespace reelbox
