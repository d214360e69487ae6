#pragma once
// Offsets into UTF-8 text: conversion to and from UTF-16 positions, and the caret stops of
// grapheme clusters and words. Every function walks the text afresh and returns a character
// boundary within it.

#include <cstddef>
#include <string_view>

namespace halcyra::ui::text_input {

// A range of UTF-8 byte offsets, start <= end.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool empty() const { return start == end; }
  std::size_t length() const { return end - start; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// UTF-16 units of the characters that start before `byte_offset`: an offset inside a
// character counts it whole, one past the end gives the whole text's length.
std::size_t utf16_from_byte(std::string_view text, std::size_t byte_offset);
// Bytes of the characters that start before `utf16_offset`: a position between the halves
// of a surrogate pair gives the end of that character, one past the end the byte length.
std::size_t byte_from_utf16(std::string_view text, std::size_t utf16_offset);

// The start of the last grapheme cluster starting before `offset`; 0 when none does.
std::size_t previous_grapheme_start(std::string_view text, std::size_t offset);
// The start of the first grapheme cluster starting after `offset`; the length when none does.
std::size_t next_grapheme_start(std::string_view text, std::size_t offset);

// Words are the stretches between word boundaries that hold a letter or a number.
// The start of the last word starting before `offset`; 0 when none does.
std::size_t previous_word_start(std::string_view text, std::size_t offset);
// The end of the first word ending after `offset`; the length when none does.
std::size_t next_word_end(std::string_view text, std::size_t offset);

// `offset` moved back to the start of the character it falls in, and into the text.
std::size_t clamp_to_character(std::string_view text, std::size_t offset);

}  // namespace halcyra::ui::text_input
