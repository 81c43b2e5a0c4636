#pragma once

#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "support/program_harness.hpp"

namespace reelbox::testing {

/// A record in use with this title and value, the other fields as in a numbered file.
ItemRecord Titled(const std::string& title, const std::string& value = "1");

/// SEARCH as the main loop runs it, keeping every screen shown.
void RunSearch(ProgramHarness& p);

/// The record numbers the browser showed, in order (as row 8 of the screens shown told).
std::vector<int> Browsed(ProgramHarness& p);

/// Whether any screen shown held `text`.
bool EverShown(ProgramHarness& p, const std::string& text);

}  // namespace reelbox::testing
