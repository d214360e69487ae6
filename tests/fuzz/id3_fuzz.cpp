// Tags and text-frame bodies; a title must be valid UTF-8 without NULs.

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "audio/hls/id3.h"

namespace {

void check_text(const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) std::abort();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::audio::hls;
  const auto bytes = std::as_bytes(std::span(data, size));
  if (const auto tag = id3::parse(bytes)) {
    if (tag->total_size < 10) std::abort();
    if (tag->title) check_text(*tag->title);
  }
  if (const auto text = id3::text(bytes)) check_text(*text);
  return 0;
}
