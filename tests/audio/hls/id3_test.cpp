/*
 * Tests ID3 parsing: id3::text decodes a text frame body, which is an encoding byte followed by
 * text, in each encoding, and id3::parse reads a whole tag built by id3_tag into a title and a
 * total size. Each case table gives its cases a name so that a failing expectation shows which
 * case broke. The parse cases cover tag versions, frame layouts, padding, sizes that run past the
 * tag or past the buffer, and input that is not a tag.
 */
#include "audio/hls/id3.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/hls/test_bytes.h"
#include "audio/title.h"
#include "support/ts_writer.h"

namespace halcyra::audio::hls {
namespace {

using namespace test_support;

// Decodes one frame body, with the encoding byte as its first byte.
std::optional<std::string> text_of(const std::string& body) {
  return id3::text(as_bytes(body));
}

// Encodings 1 and 2 both honour a byte order mark and default to big-endian without one. Any
// encoding above 3 is read as UTF-8. Bad sequences and unpaired surrogates become U+FFFD. A body
// that holds only a mark, nuls or spaces, or nothing after the encoding byte, gives no text.
TEST(Id3Text, EncodingsAndByteOrderMarks) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"latin-1", text_body(0, "Caf\xE9"), "Café"},
      {"utf-16 with FF FE is little-endian", utf16_body(1, u"Søng", Bom::LittleEndian), "Søng"},
      {"utf-16 with FE FF is big-endian", utf16_body(1, u"Søng", Bom::BigEndian), "Søng"},
      {"utf-16 without a mark is big-endian", utf16_body(1, u"Søng", Bom::None), "Søng"},
      {"encoding 2 reads the mark too", utf16_body(2, u"Søng", Bom::LittleEndian), "Søng"},
      {"surrogate pair", utf16_body(1, u"\U0001F3B5", Bom::LittleEndian), "\U0001F3B5"},
      {"unpaired surrogate",
       utf16_body(1,
                  u"a\xD800"
                  u"b",
                  Bom::BigEndian),
       "a\uFFFDb"},
      {"odd last byte ignored", utf16_body(1, u"ab", Bom::BigEndian) + "\x01", "ab"},
      {"mark alone", text_body(1, "\xFF\xFE"), std::nullopt},
      {"utf-8", text_body(3, "Band \xE2\x80\x94 Song"), "Band — Song"},
      {"invalid utf-8 replaced", text_body(3, "a\xC3(b"), "a\uFFFD(b"},
      {"unknown encoding is utf-8", text_body(9, "\xC3\xA9t\xC3\xA9"), "été"},
      {"nul terminator removed", text_body(0, std::string("Song\0", 5)), "Song"},
      {"nuls inside removed", utf16_body(1, std::u16string(u"So\0ng", 5), Bom::LittleEndian),
       "Song"},
      {"whitespace trimmed", text_body(3, " \t Song \n"), "Song"},
      {"only nuls and spaces", text_body(0, std::string(" \0 \0", 4)), std::nullopt},
      {"encoding byte alone", text_body(3, ""), std::nullopt},
      {"empty body", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.body), c.expected) << c.name;
}

// Beyond the title, each case checks that total_size equals the whole built tag, header included.
TEST(Id3Parse, VersionsFramesAndSizes) {
  const std::string long_title(300, 'x');
  const std::string padding(20, '\0');
  struct Case {
    const char* name;
    std::string tag;
    std::optional<std::string> title;
  };
  const std::vector<Case> cases = {
      {"v3 title only", id3_tag(3, {{"TIT2", text_body(0, "Song")}}), "Song"},
      {"v3 artist and title",
       id3_tag(3, {{"TIT2", text_body(0, "Song")}, {"TPE1", text_body(0, "Band")}}), "Band — Song"},
      {"v2 ids", id3_tag(2, {{"TP1", text_body(0, "Band")}, {"TT2", text_body(0, "Song")}}),
       "Band — Song"},
      {"v2 ignores v3 ids", id3_tag(2, {{"TIT", text_body(0, "Song")}}), std::nullopt},
      {"v4 syncsafe frame size",
       id3_tag(4, {{"TPE1", text_body(0, "Band")}, {"TIT2", text_body(0, long_title)}}),
       "Band — " + long_title},
      {"v4 layout for unknown versions", id3_tag(7, {{"TIT2", text_body(3, "Song")}}), "Song"},
      {"artist only", id3_tag(3, {{"TPE1", text_body(3, "Band")}}), "Band"},
      {"empty artist", id3_tag(3, {{"TPE1", text_body(3, " ")}, {"TIT2", text_body(3, "Song")}}),
       "Song"},
      {"later frame replaces",
       id3_tag(4, {{"TIT2", text_body(3, "Old")}, {"TIT2", text_body(3, "New")}}), "New"},
      {"other frames skipped",
       id3_tag(3, {{"PRIV", std::string("owner\0data", 10)}, {"TIT2", text_body(0, "Song")}}),
       "Song"},
      {"no text frames", id3_tag(3, {{"PRIV", "x"}}), std::nullopt},
      // Frames of megabytes give a title of what a metadata block holds, cut between two
      // characters, without the controls that would reorder the text around it.
      {"long title cut",
       id3_tag(4, {{"TPE1", text_body(3, "Band")}, {"TIT2", text_body(3, std::string(3'000'000, 'x'))}}),
       "Band — " + std::string(MAX_TITLE_BYTES - std::string("Band — ").size(), 'x')},
      {"cut between characters", id3_tag(4, {{"TIT2", utf16_body(1, std::u16string(3000, u'é'), Bom::LittleEndian)}}),
       [] {
         // Each é is two bytes in UTF-8, so the expected title is as many whole é as fit in
         // MAX_TITLE_BYTES; if the limit is odd, the last byte stays unused rather than splitting
         // a character.
         std::string cut;
         while (cut.size() + 2 <= MAX_TITLE_BYTES) cut += "é";
         return cut;
       }()},
      {"bidi controls dropped",
       id3_tag(3, {{"TPE1", text_body(3, "\u202EBand")}, {"TIT2", text_body(3, "Song\u2069")}}),
       "Band — Song"},
      {"frame beyond the tag ends the frames",
       [] {
         // The byte at offset 10 + 10 + 5 + 7 is the 10-byte tag header, the 10-byte TIT2 frame
         // header, TIT2's 5-byte body (an encoding byte plus "Song"), and the last size byte of
         // the TPE1 frame header, which starts at its fifth byte. Setting it to 0x7F declares a
         // 127-byte frame that runs past the tag, so TPE1 is dropped and the title is "Song"
         // alone.
         std::string tag =
             id3_tag(3, {{"TIT2", text_body(0, "Song")}, {"TPE1", text_body(0, "Band")}});
         tag[10 + 10 + 5 + 7] = '\x7F';  // TPE1 size
         return tag;
       }(),
       "Song"},
  };
  for (const auto& c : cases) {
    const auto tag = id3::parse(as_bytes(c.tag));
    ASSERT_TRUE(tag) << c.name;
    EXPECT_EQ(tag->title, c.title) << c.name;
    EXPECT_EQ(tag->total_size, c.tag.size()) << c.name;
  }
}

TEST(Id3Parse, PaddingAndFramesAfterItAreIgnored) {
  // Each frame header holds a 4-byte id, a 4-byte size of 5 (the encoding byte plus four letters)
  // and two flag bytes. Ten nul bytes of padding follow TIT2, so the TPE1 frame after them is
  // never reached and no artist is added.
  std::string frames = std::string("TIT2\0\0\0\x05\0\0", 10) + text_body(0, "Song");
  frames += std::string(10, '\0') + std::string("TPE1\0\0\0\x05\0\0", 10) + text_body(0, "Band");
  const std::string tag = id3_tag(3, {}, static_cast<std::int64_t>(frames.size())) + frames;
  const auto parsed = id3::parse(as_bytes(tag));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->title, "Song");
}

// total_size is the 10-byte header plus the declared 100000, even though the buffer is far
// shorter. Frames are read only as far as the buffer goes.
TEST(Id3Parse, DeclaredSizeBeyondTheBufferIsReadToItsEnd) {
  const std::string tag = id3_tag(4, {{"TIT2", text_body(3, "Song")}}, 100000);
  const auto parsed = id3::parse(as_bytes(tag));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->title, "Song");
  EXPECT_EQ(parsed->total_size, 100010u);
  // A frame cut by the end of the buffer gives nothing.
  const auto cut = id3::parse(as_bytes(tag.substr(0, tag.size() - 1)));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->title, std::nullopt);
}

// Not a tag: an empty buffer, nine bytes (shorter than a 10-byte header), the wrong magic, and all
// zeros. A 10-byte header that declares size zero still parses, with no title.
TEST(Id3Parse, NotATag) {
  for (const std::string& bytes : {std::string(), std::string("ID3\x04\0\0\0\0", 9),
                                   std::string("ID2\x04\0\0\0\0\0\0", 10), std::string(20, '\0')}) {
    EXPECT_FALSE(id3::parse(as_bytes(bytes))) << bytes.size();
  }
  const auto header_only = id3::parse(as_bytes(std::string("ID3\x04\0\0\0\0\0\0", 10)));
  ASSERT_TRUE(header_only);
  EXPECT_EQ(header_only->total_size, 10u);
  EXPECT_EQ(header_only->title, std::nullopt);
}

}  // namespace
}  // namespace halcyra::audio::hls
