#pragma once

// What the tests of reelbox-data share: a file of text written as it is, and the small
// collection that the views (export and report, and the web page in a browser) are tried on.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "support/data_files.hpp"

namespace reelbox::testing {

/// Writes `text` to `path` byte for byte, replacing what was there.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// The small collection of the views; slot 4 is removed.
inline std::vector<ItemRecord> ViewsCollection() {
  return {
      MakeRecord({"Star Wars", "Mark Hamill", "1977", "VHS", "PG", "19.95"}),
      MakeRecord({"heat", "Al Pacino", "1995", "DVD", "R", "1,200"}),
      MakeRecord({"Lone Star", "Chris Cooper", "c. 1996", "dvd", "R", "$5"}),
      RemovedRecord(),
      MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "12.5"}),
      MakeRecord({"Starman", "Jeff Bridges", "984", "Blu-ray", "PG", "-3"}),
      MakeRecord({"  Scarface", "Al Pacino", "", "DVD", "", ""}),
  };
}

}  // namespace reelbox::testing
