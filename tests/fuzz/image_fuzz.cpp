// Picture bytes from a download or the logo cache. Whatever decodes must be within the
// size limits; every input must end within the run's per-input time limit.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "images/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::images;
  const auto pixels = decode(std::as_bytes(std::span(data, size)));
  if (!pixels) return 0;
  if (pixels->width() < 1 || pixels->width() > MAX_DECODE_SIDE || pixels->height() < 1 ||
      pixels->height() > MAX_DECODE_SIDE)
    std::abort();
  return 0;
}
