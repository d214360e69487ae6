#include "text/text.h"

#include <gtest/gtest.h>

namespace halcyra::text {
namespace {

TEST(Text, Utf8LossyReplacesEachMaximalIllFormedSubpart) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated three-byte sequence is one subpart, so one replacement.
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      // An overlong lead and a surrogate: every byte on its own.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
      {"\xF0\x9F\x8E", "\xEF\xBF\xBD"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(is_utf8(c.bytes), c.bytes == c.text) << c.bytes;
  }
}

TEST(Text, TrimsAndLowerCase) {
  EXPECT_EQ(trim_ascii(" \t\r\n\v\fv1.0\n "), "v1.0");
  EXPECT_EQ(trim_ascii("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0") << "no-break space is not ASCII";
  EXPECT_EQ(trim_ascii(" \t "), "");
  EXPECT_EQ(trim_unicode("\xE3\x80\x80 Song\xC2\xA0\n"), "Song");
  EXPECT_EQ(trim_unicode("\xFF x "), "\xFF x") << "stops at an invalid sequence";
  EXPECT_EQ(trim_unicode("\xE2\x80\x83"), "");
  EXPECT_EQ(ascii_lower("MP3 \xC3\x89t\xC3\xA9"), "mp3 \xC3\x89t\xC3\xA9");
}

TEST(Text, FirstBytesEndBetweenCharacters) {
  const std::string_view text = "a\xC3\xA9\xE2\x80\x94\xF0\x9F\x8E\xB5";  // a é — 🎵
  const struct {
    std::size_t max;
    std::string_view start;
  } cases[] = {{0, ""},
               {1, "a"},
               {2, "a"},
               {3, "a\xC3\xA9"},
               {5, "a\xC3\xA9"},
               {6, "a\xC3\xA9\xE2\x80\x94"},
               {9, "a\xC3\xA9\xE2\x80\x94"},
               {10, text},
               {100, text}};
  for (const auto& c : cases) EXPECT_EQ(first_bytes(text, c.max), c.start) << c.max;
}

TEST(Text, BidiControlsAreDropped) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plain", "plain"},
      // Right-to-left override and pop around a reversed title.
      {"\xE2\x80\xAE"
       "eltit"
       "\xE2\x80\xAC",
       "eltit"},
      {"\xE2\x80\xAA"
       "a\xE2\x80\xAB"
       "b\xE2\x80\xAD",
       "ab"},
      // The isolates, first to last.
      {"\xE2\x81\xA6"
       "x\xE2\x81\xA7"
       "y\xE2\x81\xA8"
       "z\xE2\x81\xA9",
       "xyz"},
      // Neighbours kept: the marks U+200E/U+200F, U+2029 and U+206A, a cut control.
      {"\xE2\x80\x8E\xE2\x80\xA9\xE2\x81\xAA", "\xE2\x80\x8E\xE2\x80\xA9\xE2\x81\xAA"},
      {"a\xE2\x80", "a\xE2\x80"},
      // Hebrew text itself stays.
      {"\xD7\xA9\xD7\x99\xD7\xA8", "\xD7\xA9\xD7\x99\xD7\xA8"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_bidi_controls(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace halcyra::text
