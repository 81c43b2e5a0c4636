#include "store/load_file.hpp"

namespace reelbox {

void LoadDataFile(ProgramState& /*state*/) {}

}  // namespace reelbox
