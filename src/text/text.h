#pragma once
// Small text rules that several modules share: trimming, ASCII lower case and reading bytes
// from outside as UTF-8. Pure; safe on any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace halcyra::text {

// `text` without ASCII white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end.
std::string_view trim_ascii(std::string_view text);

// `text` without Unicode white space at either end; trimming stops at an invalid sequence.
std::string_view trim_unicode(std::string_view text);

// A-Z as a-z; every other byte unchanged.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// The first `count` characters (code points, not bytes) of UTF-8 text; all of it when it
// has fewer.
std::string_view first_chars(std::string_view text, std::size_t count);

// The longest start of UTF-8 text of at most `max_bytes` bytes that ends between two
// characters.
std::string_view first_bytes(std::string_view text, std::size_t max_bytes);

// UTF-8 text without the bidirectional embedding, override and isolate controls (U+202A
// to U+202E, U+2066 to U+2069), with which outside text could reorder what is shown
// around it.
std::string without_bidi_controls(std::string_view text);

// True when `bytes` are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
std::string utf8_lossy(std::span<const std::byte> bytes);

}  // namespace halcyra::text
