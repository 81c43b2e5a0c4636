#include "store/create_file.hpp"

namespace reelbox {

void CreateNewDataFile(ProgramState& /*state*/) {}

}  // namespace reelbox
