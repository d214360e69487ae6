#include "images/jpeg_scans.h"

#include <cstdint>

namespace halcyra::images {

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t START_OF_IMAGE = 0xD8;
constexpr std::uint8_t END_OF_IMAGE = 0xD9;
constexpr std::uint8_t START_OF_SCAN = 0xDA;
constexpr std::uint8_t STUFFED = 0x00;
constexpr std::uint8_t TEMPORARY = 0x01;

bool is_restart(std::uint8_t code) {
  return code >= 0xD0 && code <= 0xD7;
}

}  // namespace

std::size_t count_jpeg_scans(std::span<const std::byte> bytes) {
  const std::size_t size = bytes.size();
  auto at = [&](std::size_t i) { return std::to_integer<std::uint8_t>(bytes[i]); };
  if (size < 2 || at(0) != MARKER || at(1) != START_OF_IMAGE) return 0;
  std::size_t scans = 0;
  std::size_t pos = 2;
  while (pos < size) {
    // Bytes before a marker are skipped as the decoder does, with fill bytes before its code.
    while (pos < size && at(pos) != MARKER) ++pos;
    while (pos < size && at(pos) == MARKER) ++pos;
    if (pos >= size) break;
    const std::uint8_t code = at(pos++);
    if (code == END_OF_IMAGE) break;
    if (code == STUFFED || code == TEMPORARY || is_restart(code)) continue;
    if (pos + 2 > size) break;
    const std::size_t length = std::size_t(at(pos)) << 8 | at(pos + 1);
    if (length < 2) break;
    pos += length;
    if (code != START_OF_SCAN) continue;
    ++scans;
    // The entropy-coded data runs to the next marker that is neither stuffing nor a restart.
    while (pos + 1 < size &&
           !(at(pos) == MARKER && at(pos + 1) != STUFFED && !is_restart(at(pos + 1)))) {
      pos += at(pos) == MARKER ? 2 : 1;
    }
  }
  return scans;
}

}  // namespace halcyra::images
