// Tags and text-frame bodies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio/hls/id3.h"
#include "text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::audio::hls;
  const auto bytes = std::as_bytes(std::span(data, size));
  if (const auto tag = id3::parse(bytes)) {
    // A tag that parses must report a total size of at least 10 bytes, the length of an ID3v2
    // header.
    if (tag->total_size < 10) std::abort();
    if (tag->title) check_title(*tag->title);
  }
  // The same bytes are also read as a bare text-frame body, whether or not the tag parse
  // succeeded.
  if (const auto text = id3::text(bytes)) check_title(*text);
  return 0;
}
