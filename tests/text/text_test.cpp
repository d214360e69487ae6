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

}  // namespace
}  // namespace halcyra::text
