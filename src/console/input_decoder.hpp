#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_event.hpp"

namespace reelbox {

/// The characters of the bytes 128..255 a terminal sends in a character set of one byte a
/// character (ISO 8859-1, ...), 0 where such a byte is no character by itself.
using HighByteCharacters = std::array<char32_t, 128>;

/// Turns the bytes a terminal sends into keys and mouse events. Pure: no file descriptor and
/// no clock inside. An unfinished sequence (a lone Esc so far, or part of a UTF-8 character)
/// is held until more bytes come or the caller's Esc timeout passes and it calls `Flush`.
/// Characters come in UTF-8, or in a character set of one byte a character.
class InputDecoder {
 public:
  /// A decoder of UTF-8 input.
  InputDecoder() = default;
  /// A decoder that takes each byte 128..255 as the character `high` gives it.
  explicit InputDecoder(const HighByteCharacters& high) : high_(high) {}

  /// Decodes `bytes` after whatever was held; complete events are appended to `out`.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);

  /// True while the bytes of an unfinished sequence are held.
  bool HasPartial() const { return !held_.empty(); }

  /// No more bytes came in time: the held bytes are taken as they stand (a lone Esc is the
  /// Esc key).
  void Flush(std::vector<InputEvent>& out);

 private:
  std::string held_;
  std::optional<HighByteCharacters> high_;
};

}  // namespace reelbox
