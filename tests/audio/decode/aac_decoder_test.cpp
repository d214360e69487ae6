/*
 * Tests AacDecoder by feeding it ADTS bytes from test encoders and checking the PCM a PcmCollector
 * gathers: its rate and channels, a frame count near the encoded length, and a level above
 * silence. decode_in_pieces is the shared driver: it opens a decoder, feeds consecutive slices,
 * flushes the sink and takes the chunks. Other tests cover damaged frames, a bounded give-up on
 * data with no decodable frame, a long prefix before real frames, and error-code text.
 */
#include "audio/decode/aac_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/byte_helpers.h"
#include "support/hls_media.h"
#include "support/pcm_collector.h"
#include "support/tone_media.h"
#include "support/ts_writer.h"

namespace halcyra::audio::decode {
namespace {

using test_support::bytes_of;
using test_support::Collected;
using test_support::PcmCollector;
namespace tf = test_support::tone_format;

// Slices may end mid-frame, so the decoder must carry partial frames between feeds. The final
// flush hands over what the sink still buffers. Example: 1,000 bytes in pieces of 188 give five
// feeds of 188 bytes and one of 60. EXPECT is used instead of ASSERT because gtest's ASSERT macros
// only work in functions returning void.
Collected decode_in_pieces(const std::string& adts, std::size_t piece) {
  PcmCollector collector;
  auto decoder = AacDecoder::open();
  EXPECT_TRUE(decoder);
  const auto bytes = bytes_of(adts);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const auto part = std::span(bytes).subspan(at, std::min(piece, bytes.size() - at));
    auto fed = decoder->feed(part, collector.sink());
    EXPECT_TRUE(fed) << fed.error().full();
  }
  EXPECT_TRUE(collector.sink().flush());
  return collector.take();
}

// Root mean square over all samples, 0 for an empty vector; the tests use it to tell a tone from
// silence.
double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

TEST(AacDecoder, DecodesAacLcAtAnyFeedSize) {
  const std::string adts = test_support::ffmpeg_adts(1.0);
  // Piece sizes range from a single byte up to the whole stream in one feed.
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{188}, std::size_t{8192}, adts.size()}) {
    const Collected pcm = decode_in_pieces(adts, piece);
    ASSERT_FALSE(pcm.chunks.empty()) << piece;
    for (const auto& c : pcm.chunks) {
      EXPECT_EQ(c.sample_rate, 44100u);
      EXPECT_EQ(c.channels, 2u);
    }
    // One second at 44,100 Hz, allowing three 1,024-sample AAC frames of encoder delay and
    // padding.
    EXPECT_NEAR(double(pcm.frames()), 44100.0, 3 * 1024.0) << piece;
    EXPECT_GT(rms(pcm.channel(0)), 0.05) << piece;
  }
}

struct ShapeCase {
  std::string name;
  std::string adts;
  std::uint32_t rate;
  std::uint16_t channels;
};

// HE-AAC and 5.1 are expected at two channels, while AAC-LC mono stays at one. The frame count
// only has to be within 20% of one second at each rate.
TEST(AacDecoder, HeAacMonoAndSurroundComeOutAtMostStereo) {
  const std::vector<ShapeCase> cases = {
      {"HE-AAC", test_support::fdk_he_aac_adts({1.0}), 44100, 2},
      // Implicitly signalled parametric stereo: the library always gives two channels.
      {"HE-AAC mono 48 kHz", test_support::fdk_he_aac_adts({1.0, 48000, 1}), 48000, 2},
      {"AAC-LC mono", test_support::ffmpeg_adts(1.0, 22050, 1), 22050, 1},
      {"AAC-LC 5.1", test_support::ffmpeg_tone(tf::AAC_LC, {1.0, 48000, 6}), 48000, 2},
  };
  for (const auto& c : cases) {
    const Collected pcm = decode_in_pieces(c.adts, 4096);
    ASSERT_FALSE(pcm.chunks.empty()) << c.name;
    EXPECT_EQ(pcm.chunks.back().sample_rate, c.rate) << c.name;
    EXPECT_EQ(pcm.chunks.back().channels, c.channels) << c.name;
    EXPECT_NEAR(double(pcm.frames()), double(c.rate), 0.2 * c.rate) << c.name;
    EXPECT_GT(rms(pcm.channel(0)), 0.05) << c.name;
  }
}

// Starting at frame 5, every tenth frame has everything except its first 12 and last 4 bytes
// overwritten from a seeded generator. At least 80% of the two seconds must still come out.
TEST(AacDecoder, DamagedFramesAreSkippedAndDecodingGoesOn) {
  auto frames = test_support::split_adts(test_support::ffmpeg_adts(2.0));
  std::mt19937 random(7);
  std::string adts;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i % 10 == 5)
      for (std::size_t b = 12; b < frames[i].size() - 4; ++b)
        frames[i][b] = static_cast<char>(random());
    adts += frames[i];
  }
  const Collected pcm = decode_in_pieces(adts, 8192);
  EXPECT_GT(double(pcm.frames()), 0.8 * 2 * 44100);
}

// Noise, and ADTS frames of a profile or a sample rate the library cannot decode.
TEST(AacDecoder, AMebibyteWithoutOneDecodableFrameIsNotAac) {
  const auto frames = test_support::split_adts(test_support::ffmpeg_adts(1.0));
  // Each frame is taken by copy and edited, then all of them are joined, so every frame header
  // gets the same change.
  auto rewrite = [&](auto change) {
    std::string out;
    for (auto f : frames) {
      change(f);
      out += f;
    }
    return out;
  };
  std::mt19937 random(1);
  std::string noise(300'000, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  // Both edits touch only byte 2 of every frame: one clears its top two bits, and the other sets
  // bits 2 to 5 to 15 while keeping the rest.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"noise", noise},
      {"AAC Main", rewrite([](std::string& f) { f[2] = static_cast<char>(f[2] & 0x3F); })},
      {"bad rate index",
       rewrite([](std::string& f) { f[2] = static_cast<char>((f[2] & 0xC3) | (15 << 2)); })},
  };
  for (const auto& [name, data] : cases) {
    PcmCollector collector;
    auto decoder = AacDecoder::open();
    ASSERT_TRUE(decoder);
    // The loop can only start because a default-constructed Result<void> tests as success.
    Result<void> fed;
    std::size_t total = 0;
    // The same data is fed until a feed fails or 4 MiB has gone in. The failure must come on the
    // feed that first takes the total past 1 MiB. Example: for 300,000 bytes of noise the totals
    // are 300,000, 600,000, 900,000 and 1,200,000. The failure must come on the fourth feed,
    // because 1,500,000 is not below 1,048,576 + 300,001.
    while (fed && total < 4 * 1048576) {
      fed = decoder->feed(bytes_of(data), collector.sink());
      total += data.size();
    }
    ASSERT_FALSE(fed) << name;
    EXPECT_EQ(fed.error().full(), "the stream isn't AAC audio") << name;
    EXPECT_GT(total, 1048576u) << name;
    EXPECT_LT(total, 1048576u + data.size() + 1) << name;
  }
}

// A packed segment arrives whole: what counts is what the library took before its first
// frame, not the size of the feed.
TEST(AacDecoder, ALargeFeedPlaysFromItsFirstFrameAfterALongPrefix) {
  const std::string adts = test_support::ffmpeg_adts(10.0);
  std::mt19937 random(3);
  std::string segment(70'000, '\0');
  for (auto& c : segment) c = static_cast<char>(random() % 0xFF);  // no sync byte
  while (segment.size() < 2'000'000) segment += adts;
  PcmCollector collector;
  auto decoder = AacDecoder::open();
  ASSERT_TRUE(decoder);
  const auto fed = decoder->feed(bytes_of(segment), collector.sink());
  ASSERT_TRUE(fed) << fed.error().full();
  ASSERT_TRUE(collector.sink().flush());
  // Only copies that fit whole after the 70,000-byte prefix are counted: the integer quotient of
  // 1,930,000 by the stream size, times ten seconds at 44,100 Hz, times 0.9.
  EXPECT_GT(double(collector.take().frames()),
            0.9 * 44100 * 10 * ((2'000'000 - 70'000) / adts.size()));
}

// Sixty two-second streams add up to more than the 1 MiB after which data without a decodable
// frame is refused. A stream of real frames must keep every feed succeeding.
TEST(AacDecoder, RealAacNeverCountsAsNotAac) {
  const std::string adts = test_support::ffmpeg_adts(2.0);
  PcmCollector collector;
  auto decoder = AacDecoder::open();
  ASSERT_TRUE(decoder);
  for (int i = 0; i < 60; ++i) {  // about 1.4 MiB
    ASSERT_TRUE(decoder->feed(bytes_of(adts), collector.sink())) << i;
    collector.take();
  }
}

// Listed codes map to fixed sentences; any other code falls back to "unknown error" followed by
// the code in lowercase hex.
TEST(AacDecoder, ErrorCodesAreDescribedInTheLibrarysWords) {
  EXPECT_EQ(aac_error_description(0x1001), "the transport decoder had synchronization problems");
  EXPECT_EQ(aac_error_description(0x2003), "the bitstream format is not supported");
  EXPECT_EQ(aac_error_description(0x4005), "the embedded CRC did not match");
  EXPECT_EQ(aac_error_description(0x1234), "unknown error 0x1234");
}

}  // namespace
}  // namespace halcyra::audio::decode
