#pragma once

#include "activities/search_match.hpp"
#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox {

/// How the search goes on after the browser has shown a record.
enum class BrowseOutcome {
  kContinue,  // limit check, progress line, next slot (Next, or a removal done)
  kSkip,      // next slot at once (a removal or an edit declined)
  kRescan,    // again from slot 1 with the totals reset (an edit saved)
  kQuit,      // leave the search at once
};

/// A slot could not be written while a change was saved: the change is not in the file.
class SlotWriteFailed : public PlatformError {
 public:
  /// The failure `cause` of saving a change; `undone` says which change is not in the file
  /// ("The edit was not saved.").
  SlotWriteFailed(const PlatformError& cause, const char* undone)
      : PlatformError(cause), undone_(undone) {}
  const char* undone() const { return undone_; }

 private:
  const char* undone_;
};

/// Shows the record of `slot` with the running total of the amounts viewed and waits for
/// Next, Remove, Edit or Quit by key (either case) or by a click on its push button. Remove
/// and Edit ask first and write the slot into `file` (open); `fields` then holds what was
/// stored.
BrowseOutcome BrowseMatch(Console& con, ProgramState& state, DataFile& file, std::int64_t slot,
                          FieldTexts& fields, Currency viewed_total);

}  // namespace reelbox
