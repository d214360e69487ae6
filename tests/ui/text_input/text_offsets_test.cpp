// UTF-16 positions and caret stops of grapheme clusters and words in UTF-8 text.

#include "ui/text_input/text_offsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyra::ui::text_input {
namespace {

const std::string GRIN = "\xf0\x9f\x98\x80";                     // U+1F600, 4 bytes, 2 units
const std::string ACUTE = "\xcc\x81";                            // combining acute, 2 bytes
const std::string FLAG_FR = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";  // two regional indicators
const std::string FAMILY = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9";  // man ZWJ woman

TEST(Utf16Offsets, BytesToUnitsCountWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t byte;
    std::size_t utf16;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 3, 0},
      {"abc", 2, 2},
      {"abc", 9, 3},       // past the end: the whole length
      {GRIN + "a", 4, 2},  // after the emoji
      {GRIN + "a", 5, 3},
      {GRIN + "a", 1, 2},  // inside the emoji counts it whole
      {"\xc3\xb1"
       "a",
       1, 1},                              // inside a two-byte letter
      {"\xe6\x97\xa5\xe6\x9c\xac", 3, 1},  // one CJK character: 3 bytes, 1 unit
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf16_from_byte(c.text, c.byte), c.utf16) << c.text << " @" << c.byte;
}

TEST(Utf16Offsets, UnitsToBytesLandOnCharacterBoundaries) {
  struct Case {
    std::string text;
    std::size_t utf16;
    std::size_t byte;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 2, 0},
      {GRIN + "a", 1, 4},  // between the surrogate halves: the end of the emoji
      {GRIN + "a", 2, 4},
      {GRIN + "a", 3, 5},
      {GRIN + "a", 7, 5},  // past the end: the byte length
      {"a\xc3\xb1"
       "b",
       2, 3},
      {"\xe6\x97\xa5\xe6\x9c\xac", 1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(byte_from_utf16(c.text, c.utf16), c.byte) << c.text << " @" << c.utf16;
}

TEST(GraphemeBoundaries, StepOverWholeClusters) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::size_t previous;
    std::size_t next;
  };
  const std::string cafe = "cafe" + ACUTE;  // 6 bytes, the last cluster is 3..6
  const Case cases[] = {
      {"", 0, 0, 0},
      {"abc", 0, 0, 1},
      {"abc", 3, 2, 3},
      {cafe, 6, 3, 6},
      {cafe, 3, 2, 6},
      {cafe, 5, 3, 6},  // inside the cluster: its start, and the end of the text
      {"a" + FLAG_FR, 9, 1, 9},
      {"a" + FLAG_FR, 1, 0, 9},
      {FAMILY + "x", 11, 0, 12},
      {FAMILY + "x", 0, 0, 11},
      {"a\r\nb", 3, 1, 4},  // CR LF is one cluster
      {"abc", 99, 2, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(previous_grapheme_start(c.text, c.offset), c.previous) << c.text << " @" << c.offset;
    EXPECT_EQ(next_grapheme_start(c.text, c.offset), c.next) << c.text << " @" << c.offset;
  }
}

TEST(WordBoundaries, WordsHoldALetterOrANumber) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::size_t previous_start;
    std::size_t next_end;
  };
  const Case cases[] = {
      {"hello, world", 12, 7, 12},
      {"hello, world", 7, 0, 12},
      {"hello, world", 0, 0, 5},
      {"hello, world", 5, 0, 12},  // the comma and space are no word
      {"foo -- bar", 0, 0, 3},
      {"foo -- bar", 3, 0, 10},
      {"foo -- bar", 5, 0, 10},
      {"-- !!", 2, 0, 5},  // no word at all: the ends of the text
      {"", 0, 0, 0},
      {"radio 1984", 10, 6, 10},
      {"radio 1984", 2, 0, 5},       // inside a word: its own start and end
      {"don't stop", 10, 6, 10},     // the apostrophe stays inside the word
      {"\xc2\xbd mix", 0, 0, 2},     // ½ is a number (No)
      {"caf\xc3\xa9 bar", 5, 0, 9},  // é is a letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(previous_word_start(c.text, c.offset), c.previous_start)
        << c.text << " @" << c.offset;
    EXPECT_EQ(next_word_end(c.text, c.offset), c.next_end) << c.text << " @" << c.offset;
  }
}

TEST(ClampToCharacter, MovesBackToTheCharacterStart) {
  EXPECT_EQ(clamp_to_character(GRIN + "a", 2), 0u);
  EXPECT_EQ(clamp_to_character(GRIN + "a", 4), 4u);
  EXPECT_EQ(clamp_to_character(GRIN + "a", 40), 5u);
  EXPECT_EQ(clamp_to_character("", 3), 0u);
}

}  // namespace
}  // namespace halcyra::ui::text_input
