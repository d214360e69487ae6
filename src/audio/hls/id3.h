#pragma once
// Reads the artist and the title out of an ID3v2 tag (versions 2, 3 and 4). Malformed
// tags give what could be read; nothing is ever read outside the given bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace halcyra::audio::hls::id3 {

struct Tag {
  // Header plus the declared tag size; may exceed the bytes given.
  std::uint64_t total_size = 0;
  // "Artist — Title", or whichever of the two is present and not empty, as
  // `audio::stream_title` gives it.
  std::optional<std::string> title;
};

// None when `bytes` does not start with an ID3v2 header.
std::optional<Tag> parse(std::span<const std::byte> bytes);

// The text of a text-frame body (encoding byte, then the text) as UTF-8, without NULs and
// surrounding whitespace; none when nothing is left.
std::optional<std::string> text(std::span<const std::byte> body);

}  // namespace halcyra::audio::hls::id3
