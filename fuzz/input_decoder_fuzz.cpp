// Any bytes from a terminal, cut into reads at places the input chooses: the decoder never
// fails, holds at most one unfinished sequence, and gives only well-formed events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/input_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the reads are cut.
  const std::size_t step = 1 + data[0] % 16;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  reelbox::InputDecoder decoder;
  std::vector<reelbox::InputEvent> events;
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    decoder.Feed(bytes.substr(pos, step), events);
    if (pos % 3 == 0) decoder.Flush(events);  // sometimes the Esc timeout passes
  }
  decoder.Flush(events);
  if (decoder.HasPartial()) std::abort();
  for (const reelbox::InputEvent& e : events) {
    if (e.kind == reelbox::InputEvent::Kind::kKey && e.key == reelbox::Key()) std::abort();
    if (e.kind == reelbox::InputEvent::Kind::kMouse && (e.mouse.row < 1 || e.mouse.column < 1))
      std::abort();
  }
  return 0;
}
