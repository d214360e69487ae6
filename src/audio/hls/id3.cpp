/*
 * Parses an ID3v2 tag header and walks its frames within the declared tag size, clipped to the
 * bytes given. It keeps the artist and title text frames and decodes them with ICU into trimmed
 * UTF-8. Frame id length, frame header length and frame size encoding follow the major version.
 * Version 2 uses three-byte ids and sizes, version 3 uses plain four-byte sizes, and every other
 * version uses syncsafe sizes with the version-3 layout. The artist and title found are joined and
 * passed through audio::stream_title.
 */
#include "audio/hls/id3.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string_view>

#include "audio/title.h"

namespace halcyra::audio::hls::id3 {
namespace {

constexpr std::size_t HEADER_SIZE = 10;

std::uint8_t at(std::span<const std::byte> bytes, std::size_t i) {
  return std::to_integer<std::uint8_t>(bytes[i]);
}

// Keeps the low seven bits of each of four bytes. For example, bytes 00 00 02 01 give 2·128 + 1 =
// 257. The caller must have four bytes available from `i`.
std::uint64_t syncsafe(std::span<const std::byte> bytes, std::size_t i) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) value = (value << 7) | (at(bytes, i + k) & 0x7F);
  return value;
}

// For example, n = 3 over bytes 00 01 00 gives 256.
std::uint64_t big_endian(std::span<const std::byte> bytes, std::size_t i, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < n; ++k) value = (value << 8) | at(bytes, i + k);
  return value;
}

struct FrameLayout {
  std::size_t id_size;
  std::size_t header_size;
  std::string_view artist_id;
  std::string_view title_id;
};

// Any version other than 2, including unknown ones, falls back to four-byte ids and ten-byte frame
// headers.
FrameLayout layout_for(std::uint8_t version) {
  if (version == 2) return {3, 6, "TP1", "TT2"};
  return {4, 10, "TPE1", "TIT2"};
}

std::uint64_t frame_size(std::span<const std::byte> frame, std::uint8_t version) {
  if (version == 2) return big_endian(frame, 3, 3);
  if (version == 3) return big_endian(frame, 4, 4);
  return syncsafe(frame, 4);
}

bool id_is(std::span<const std::byte> id, std::string_view expected) {
  return std::ranges::equal(id, expected, {}, {}, [](char c) { return std::byte(c); });
}

// A leading FF FE means little-endian and FE FF means big-endian; either mark is dropped. Without
// a mark the text is read big-endian. An odd trailing byte is ignored.
icu::UnicodeString decode_utf16(std::span<const std::byte> bytes) {
  bool little_endian = false;
  if (bytes.size() >= 2) {
    const std::uint8_t b0 = at(bytes, 0), b1 = at(bytes, 1);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      little_endian = b0 == 0xFF;
      bytes = bytes.subspan(2);
    }
  }
  icu::UnicodeString out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t hi = little_endian ? at(bytes, i + 1) : at(bytes, i);
    const std::uint8_t lo = little_endian ? at(bytes, i) : at(bytes, i + 1);
    out.append(static_cast<char16_t>((hi << 8) | lo));
  }
  return out;
}

icu::UnicodeString decode(std::uint8_t encoding, std::span<const std::byte> bytes) {
  // Each byte becomes the code point of the same value.
  if (encoding == 0) {
    icu::UnicodeString out;
    for (std::byte b : bytes) out.append(static_cast<char16_t>(std::to_integer<std::uint8_t>(b)));
    return out;
  }
  if (encoding == 1 || encoding == 2) return decode_utf16(bytes);
  // Encoding 3 and every unknown encoding value are read as UTF-8.
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::optional<std::string> text(std::span<const std::byte> body) {
  if (body.empty()) return std::nullopt;
  icu::UnicodeString decoded = decode(at(body, 0), body.subspan(1));
  // Every NUL is removed, so terminators vanish and several values in one frame run together.
  decoded.findAndReplace(icu::UnicodeString(char16_t{0}), icu::UnicodeString());
  std::int32_t begin = 0, end = decoded.length();
  // Trims by whole code points using Unicode whitespace, so surrogate pairs are never split.
  while (begin < end && u_isUWhiteSpace(decoded.char32At(begin)))
    begin = decoded.moveIndex32(begin, 1);
  while (end > begin && u_isUWhiteSpace(decoded.char32At(decoded.moveIndex32(end, -1))))
    end = decoded.moveIndex32(end, -1);
  if (begin == end) return std::nullopt;
  std::string out;
  // toUTF8 writes U+FFFD for an unpaired surrogate.
  decoded.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

std::optional<Tag> parse(std::span<const std::byte> bytes) {
  // Ten bytes are needed before the version at byte 3 and the syncsafe size at bytes 6 to 9 can be
  // read.
  if (bytes.size() < HEADER_SIZE || !id_is(bytes.first(3), "ID3")) return std::nullopt;
  const std::uint8_t version = at(bytes, 3);
  // The declared size may run past the bytes given. `frames` is clipped so that no frame read
  // leaves the span.
  const std::uint64_t total = syncsafe(bytes, 6) + HEADER_SIZE;
  const auto frames =
      bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(total, bytes.size())));
  const FrameLayout layout = layout_for(version);

  std::optional<std::string> artist, title;
  std::size_t pos = HEADER_SIZE;
  // Walks only while a whole frame header fits, which also keeps the subtraction below from
  // underflowing.
  while (pos + layout.header_size <= frames.size()) {
    const auto frame = frames.subspan(pos);
    if (at(frame, 0) == 0) break;  // padding
    const std::uint64_t size = frame_size(frame, version);
    // A frame whose body would overrun the tag ends the walk, but what was already read is kept.
    if (size > frame.size() - layout.header_size) break;
    const auto id = frame.first(layout.id_size);
    const auto body = frame.subspan(layout.header_size, static_cast<std::size_t>(size));
    // A later frame with the same id replaces an earlier one. A frame whose text is empty after
    // trimming resets that value to none.
    if (id_is(id, layout.artist_id)) artist = id3::text(body);
    if (id_is(id, layout.title_id)) title = id3::text(body);
    pos += layout.header_size + static_cast<std::size_t>(size);
  }

  Tag tag{total, std::nullopt};
  if (artist && title) {
    // Both values are joined with an em dash; with only one present, that one is used alone.
    tag.title = stream_title(*artist + " \u2014 " + *title);
  } else if (artist || title) {
    tag.title = stream_title(artist ? *artist : *title);
  }
  return tag;
}

}  // namespace halcyra::audio::hls::id3
