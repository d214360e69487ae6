/*
 * Chooses between the FDK AAC decoder and the media layer for a plain stream. It goes by the
 * content type, or, failing that, by a scan of the first bytes for two ADTS frames in a row.
 */
#include "audio/decode/codec.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace halcyra::audio::decode {

namespace {

bool is_adts_sync(std::uint8_t first, std::uint8_t second) {
  // Requires 0xFF, then a high nibble of F with both layer bits zero. The mask ignores the MPEG
  // version bit and the protection bit.
  return first == 0xFF && (second & 0xF6) == 0xF0;
}

}  // namespace

std::string_view codec_name(Codec codec) {
  return codec == Codec::Aac ? "Aac" : "Other";
}

bool looks_like_adts(std::span<const std::byte> probe) {
  const std::size_t n = probe.size();
  if (n <= 7) return false;
  auto at = [&](std::size_t i) { return std::to_integer<std::uint8_t>(probe[i]); };
  for (std::size_t i = 0; i < n - 7; ++i) {
    if (!is_adts_sync(at(i), at(i + 1))) continue;
    // The 13-bit frame length spans bytes 3 to 5 of the header. For example, bytes 0x01, 0x00,
    // 0x20 give (1<<11)|0|1 = 2049.
    const std::size_t length = (std::size_t{at(i + 3) & 3u} << 11) | (std::size_t{at(i + 4)} << 3) |
                               (std::size_t{at(i + 5)} >> 5);
    // A length under 8 or a next header beyond the probe moves on to the next candidate. The first
    // candidate that fits decides the answer alone.
    if (length < 8 || i + length + 1 >= n) continue;
    return is_adts_sync(at(i + length), at(i + length + 1));
  }
  return false;
}

Codec choose_codec(std::optional<std::string_view> content_type, std::span<const std::byte> probe) {
  std::string type(content_type.value_or(""));
  std::ranges::transform(type, type.begin(), [](unsigned char c) {
    // Lowercases ASCII only; other bytes stay as they are.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  if (type.contains("aac")) return Codec::Aac;
  if (type.contains("mpeg") || type.contains("ogg") || type.contains("flac")) return Codec::Other;
  return looks_like_adts(probe) ? Codec::Aac : Codec::Other;
}

}  // namespace halcyra::audio::decode
