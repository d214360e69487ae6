// One ICY metadata block.

#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/icy/icy.h"
#include "text_check.h"

// Any input the parser accepts as a stream title must pass check_title; input it rejects ends the
// run with no check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto title =
          halcyra::audio::icy::parse_stream_title(std::as_bytes(std::span(data, size)))) {
    check_title(*title);
  }
  return 0;
}
