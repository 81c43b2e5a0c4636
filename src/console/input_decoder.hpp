#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/input_event.hpp"

namespace reelbox {

/// Turns the bytes a terminal sends into keys and mouse events. Pure: no file descriptor and
/// no clock inside. An unfinished sequence (a lone Esc so far, or part of a UTF-8 character)
/// is held until more bytes come or the caller's Esc timeout passes and it calls `Flush`.
class InputDecoder {
 public:
  /// Decodes `bytes` after whatever was held; complete events are appended to `out`.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);

  /// True while the bytes of an unfinished sequence are held.
  bool HasPartial() const { return !held_.empty(); }

  /// No more bytes came in time: the held bytes are taken as they stand (a lone Esc is the
  /// Esc key).
  void Flush(std::vector<InputEvent>& out);

 private:
  std::string held_;
};

}  // namespace reelbox
