/*
 * Small UTF-8 and ASCII helpers. Trimming, UTF-8 checking and lossy conversion walk the bytes with
 * ICU's U8_NEXT and U8_PREV macros, which give a negative code point for an ill-formed sequence.
 * The cutting helpers find character boundaries by skipping UTF-8 continuation bytes (10xxxxxx).
 * Each function is independent and keeps no state.
 */
#include "text/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace halcyra::text {

namespace {

constexpr std::string_view ASCII_SPACE = " \t\n\v\f\r";
// The UTF-8 encoding of U+FFFD, appended by utf8_lossy once for each ill-formed subpart.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::string_view trim_ascii(std::string_view text) {
  const std::size_t first = text.find_first_not_of(ASCII_SPACE);
  if (first == std::string_view::npos) return {};
  // `first` exists, so find_last_not_of cannot be npos here. For example, "  ab " gives first 2
  // and last 3, so the result is 2 bytes long: "ab".
  return text.substr(first, text.find_last_not_of(ASCII_SPACE) - first + 1);
}

std::string_view trim_unicode(std::string_view text) {
  const std::uint8_t* s = bytes_of(text);
  // ICU's U8 macros index with int32_t offsets, so the length and positions are kept in that type.
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    // A negative `c` marks an ill-formed sequence. Trimming stops there, leaving it and everything
    // after it in place.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c;
    // Passing `begin` as the lower bound keeps the backward scan from reading into the part
    // already trimmed from the front.
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

char ascii_lower(char c) {
  // Only the 26 ASCII capitals change. UTF-8 lead and continuation bytes are all at or above 0x80,
  // so multi-byte characters pass through untouched.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool is_utf8(std::string_view bytes) {
  const std::uint8_t* s = bytes_of(bytes);
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::uint8_t* s = bytes_of(bytes);
  const auto length = static_cast<std::int32_t>(bytes.size());
  // U8_NEXT steps over one maximal ill-formed subpart at a time.
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    // A well-formed character is copied as its original bytes rather than re-encoded from `c`.
    U8_NEXT(s, i, length, c);
    if (c < 0)
      out += REPLACEMENT;
    else
      out.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string utf8_lossy(std::span<const std::byte> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    // Each pass takes one lead byte and then every continuation byte after it. For example, "é!"
    // (C3 A9 21) with count 1 gives end 1, then 2 after skipping A9, so the result is "é".
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

std::string_view first_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string without_bidi_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // All nine are E2 80 AA..AE or E2 81 A6..A9 in UTF-8.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound check makes sure both following bytes exist before they are read.
    if (text[i] == '\xE2' && i + 2 < text.size()) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
          (second == 0x81 && third >= 0xA6 && third <= 0xA9)) {
        // Together with the loop's ++i, this skips all three bytes of the control character.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace halcyra::text
