/*
 * Tests ADTS recognition on a probe of bytes, and the choice of decoder from a Content-Type
 * together with those bytes. adts_frame builds a minimal header of a chosen frame length, so table
 * cases can place a second header exactly, cut it off, or put it after garbage. The choice cases
 * show that an AAC type, or an MPEG, Ogg or FLAC type, decides on its own. With no type, an empty
 * type, or audio/mp4, the bytes decide.
 */
#include "audio/decode/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/byte_helpers.h"
#include "support/hls_media.h"

namespace halcyra::audio::decode {
namespace {

using test_support::bytes_of;

// An ADTS header of a frame of `length` bytes, padded with zeros to that length.
std::string adts_frame(std::size_t length) {
  // The 13-bit frame length is spread over bytes 3 to 5: its top two bits go in byte 3, the next
  // eight in byte 4 and the low three at the top of byte 5. For 100 this gives 0x80, 0x0C and
  // 0x9F.
  std::string f(length, '\0');
  f[0] = '\xFF';
  f[1] = '\xF1';
  f[2] = '\x50';
  f[3] = static_cast<char>(0x80 | ((length >> 11) & 3));
  f[4] = static_cast<char>((length >> 3) & 0xFF);
  f[5] = static_cast<char>(((length & 7) << 5) | 0x1F);
  f[6] = '\xFC';
  return f;
}

struct AdtsCase {
  std::string name;
  std::string bytes;
  bool expected;
};

TEST(AdtsTest, Table) {
  const std::string two = adts_frame(100) + adts_frame(100);
  // A header counts only if, at the length it declares, the first two bytes of another header lie
  // inside the probe. Lengths below 8 are skipped and scanning goes on. The last case shows that
  // the first plausible header is judged alone, without scanning on to the valid pair after it.
  const std::vector<AdtsCase> cases = {
      {"two frames in a row", two, true},
      {"after leading garbage", "garbage" + two, true},
      {"MPEG-2 sync word",
       [] {
         std::string f = adts_frame(50) + adts_frame(50);
         // Byte 1 of both headers, at offsets 0 and 50, becomes 0xF9, which the case name calls
         // the MPEG-2 sync word; it must still be accepted.
         f[1] = f[51] = '\xF9';
         return f;
       }(),
       true},
      {"second frame missing", adts_frame(100) + std::string(100, 'x'), false},
      {"frame longer than the probe", adts_frame(300) + std::string(10, 'x'), false},
      // The second header would start at the last byte: its second byte is outside.
      {"next header cut", adts_frame(20) + "\xFF", false},
      {"exactly room for the second sync", adts_frame(20) + "\xFF\xF1", true},
      {"length below 8 is skipped", adts_frame(7).substr(0, 7) + two, true},
      {"seven bytes or fewer", two.substr(0, 7), false},
      {"empty", "", false},
      {"layer bits set (MP3 sync)",
       [] {
         std::string f = adts_frame(100) + adts_frame(100);
         // With 0xFB in byte 1 of both headers, the pair must be rejected.
         f[1] = f[101] = '\xFB';
         return f;
       }(),
       false},
      {"first plausible header decides", adts_frame(30) + std::string(30, 'x') + two, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_adts(bytes_of(c.bytes)), c.expected) << c.name;
}

TEST(AdtsTest, RealEncoderOutputIsRecognised) {
  const std::string adts = test_support::ffmpeg_adts(0.5);
  // A 4,096-byte prefix of real encoder output is enough for recognition.
  EXPECT_TRUE(looks_like_adts(bytes_of(std::string_view(adts).substr(0, 4096))));
}

struct ChoiceCase {
  std::optional<std::string> content_type;
  bool adts_bytes;
  Codec expected;
};

TEST(CodecChoice, ContentTypeFirstThenTheBytes) {
  const std::string adts = adts_frame(100) + adts_frame(100);
  // `other` starts with an ID3 marker followed by zeros and holds no ADTS sync, so the bytes never
  // vote for AAC.
  const std::string other = "ID3\x04" + std::string(200, '\0');
  const std::vector<ChoiceCase> cases = {
      {"audio/aacp", false, Codec::Aac},
      {"audio/aac", false, Codec::Aac},
      {"Audio/AAC", false, Codec::Aac},
      {"audio/mpeg", true, Codec::Other},
      {"application/ogg", true, Codec::Other},
      {"audio/flac", true, Codec::Other},
      {"audio/x-mpeg-aac", false, Codec::Aac},  // "aac" wins over "mpeg"
      {std::nullopt, true, Codec::Aac},
      {std::nullopt, false, Codec::Other},
      {"audio/mp4", true, Codec::Aac},
      {"audio/mp4", false, Codec::Other},
      {"", true, Codec::Aac},
  };
  for (const auto& c : cases) {
    const auto bytes = bytes_of(c.adts_bytes ? adts : other);
    const auto type =
        c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
    EXPECT_EQ(choose_codec(type, bytes), c.expected) << c.content_type.value_or("(none)");
  }
  // Seven bytes are too few for looks_like_adts, so with no type the choice is Other, while an AAC
  // type needs no bytes at all.
  EXPECT_EQ(choose_codec(std::nullopt, bytes_of(adts.substr(0, 7))), Codec::Other);
  EXPECT_EQ(choose_codec("audio/aac", bytes_of(adts.substr(0, 7))), Codec::Aac);
  EXPECT_EQ(codec_name(Codec::Aac), "Aac");
  EXPECT_EQ(codec_name(Codec::Other), "Other");
}

}  // namespace
}  // namespace halcyra::audio::decode
