/*
 * Tests the media layer by feeding in-memory bytes through container probing, the default track,
 * decoder opening and a packet loop, then checking the interleaved float output, each change of
 * rate and channel count, and the error that ended decoding. The helper decode_all follows an
 * engine's loop. A reset request resets the decoder and reading goes on. Decode errors are counted
 * and skipped. Any other error ends decoding and is kept as the result's end rather than returned
 * as a failure. The tests cover several codecs, chained Ogg streams, refused inputs, streams
 * joined midway, byte-source failures, damaged frames, FFmpeg log routing and the filter that
 * folds repeated log lines into counts.
 */
#include "audio/media/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/media/repeat_filter.h"
#include "logging/logging.h"
#include "support/byte_helpers.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/tone_media.h"

namespace halcyra::audio::media {
namespace {

namespace tf = test_support::tone_format;
using test_support::Tone;

// A byte source over a string, read through MemoryReader; when error_at_end is given, the reader
// is told to fail with that error at its end, which lets tests mimic a broken connection or a live
// stream that has nothing more yet.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::optional<Error> error_at_end = std::nullopt)
      : reader_(std::move(bytes), 1500) {
    if (error_at_end) reader_.fail_at_end(std::move(*error_at_end));
  }
  Result<std::size_t> read(std::span<std::byte> buffer) override { return reader_.read(buffer); }

 private:
  test_support::MemoryReader reader_;
};

struct Decoded {
  std::vector<float> samples;                                   // interleaved, across every buffer
  std::vector<std::pair<std::uint32_t, std::uint16_t>> shapes;  // each change of rate/channels
  std::optional<MediaError> end;                                // what ended the decoding
  int decode_errors = 0;
  int resets = 0;

  // Divides the sample count by the channel count of the last shape, so it gives whole frames only
  // while one shape held throughout; 88200 stereo samples give 44100 frames, and with no buffer at
  // all the answer is 0 rather than a division by zero.
  std::size_t frames() const { return shapes.empty() ? 0 : samples.size() / shapes.back().second; }
};

// The road of the media layer as the engine drives it, collecting every buffer.
MediaResult<Decoded> decode_all(std::string bytes, std::optional<std::string> hint,
                                std::optional<Error> error_at_end = std::nullopt) {
  MemorySource source(std::move(bytes), std::move(error_at_end));
  // A failed probe is returned as the result's error, so refused formats show up as a failed
  // result, unlike errors met once packets flow.
  auto container = Container::probe(source, hint);
  if (!container) return std::unexpected(std::move(container.error()));
  const auto track = container->default_track();
  if (!track) return std::unexpected(MediaError{ErrorKind::Other, Error::other("no audio track")});
  auto decoder = Decoder::open(*container, *track);
  if (!decoder) return std::unexpected(std::move(decoder.error()));
  Decoded out;
  for (;;) {
    auto packet = container->next_packet();
    if (!packet) {
      // A reset request is counted, the decoder is reset and reading goes on, so new stream
      // headers in the middle of the input do not end decoding.
      if (packet.error().kind == ErrorKind::ResetRequired) {
        ++out.resets;
        EXPECT_TRUE(decoder->reset());
        continue;
      }
      // Any other packet error, the ordinary end of input included, ends the loop and is stored in
      // end, while the result itself still counts as a success.
      out.end = std::move(packet.error());
      return out;
    }
    if (packet->track() != *track) continue;
    auto sent = decoder->send(*packet);
    // Takes every buffer the decoder has for this packet: an error from receive is moved into sent
    // so it is handled like a send error, and an empty optional means the decoder wants the next
    // packet.
    while (sent) {
      auto pcm = decoder->receive();
      if (!pcm) {
        sent = std::unexpected(std::move(pcm.error()));
        break;
      }
      if (!*pcm) break;
      const std::pair shape{(*pcm)->rate, (*pcm)->channels};
      // A shape is recorded only when it differs from the last one, so shapes lists changes of
      // format, not buffers.
      if (out.shapes.empty() || out.shapes.back() != shape) out.shapes.push_back(shape);
      out.samples.insert(out.samples.end(), (*pcm)->samples.begin(), (*pcm)->samples.end());
    }
    if (!sent) {
      // Decode errors are counted and the next packet is read; every other error ends decoding as
      // a packet error would.
      if (sent.error().kind != ErrorKind::DecodeError) {
        out.end = std::move(sent.error());
        return out;
      }
      ++out.decode_errors;
    }
  }
}

double peak(const std::vector<float>& samples) {
  float p = 0;
  // Largest absolute sample value; 0 for an empty vector.
  for (float s : samples) p = std::max(p, std::abs(s));
  return p;
}

struct FormatCase {
  std::string name;
  std::string_view output_args;
  std::optional<std::string> hint;
  Tone tone;
};

TEST(MediaLayer, DecodesEachFormatToInterleavedFloat) {
  const std::vector<FormatCase> cases = {
      {"MP3", tf::MP3, "mp3", {}},
      {"MP3 without hint", tf::MP3, std::nullopt, {}},
      {"MP3 mono 22.05 kHz", tf::MP3, "mp3", {1.5, 22050, 1}},
      {"Ogg Vorbis", tf::VORBIS, "ogg", {}},
      {"Ogg Vorbis 48 kHz mono", tf::VORBIS, std::nullopt, {1.5, 48000, 1}},
      {"FLAC", tf::FLAC, "flac", {}},
      {"FLAC 24 bit", "-c:a flac -sample_fmt s32 -f flac", std::nullopt, {}},
      {"WAV 16 bit", tf::WAV, "wav", {}},
      {"WAV 8 bit", "-c:a pcm_u8 -f wav", std::nullopt, {}},
      {"WAV 24 bit", "-c:a pcm_s24le -f wav", std::nullopt, {}},
      {"WAV float", "-c:a pcm_f32le -f wav", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto decoded = decode_all(test_support::ffmpeg_tone(c.output_args, c.tone), c.hint);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().error.full();
    ASSERT_EQ(decoded->shapes.size(), 1u) << c.name;
    EXPECT_EQ(decoded->shapes[0].first, std::uint32_t(c.tone.sample_rate)) << c.name;
    EXPECT_EQ(decoded->shapes[0].second, std::uint16_t(c.tone.channels)) << c.name;
    // Expected frames are seconds times rate, so 1.5 s at 22050 Hz gives 33075 frames, with 5%
    // allowed either way.
    const double expected = c.tone.seconds * c.tone.sample_rate;
    EXPECT_NEAR(double(decoded->frames()), expected, 0.05 * expected) << c.name;
    // ffmpeg's sine source has an amplitude of 1/8, lowered by 3 dB when made stereo.
    const double amplitude = c.tone.channels == 1 ? 0.125 : 0.125 / std::sqrt(2.0);
    EXPECT_NEAR(peak(decoded->samples), amplitude, 0.01) << c.name;
    // Even a complete file read to its last byte ends with an UnexpectedEnd error from the packet
    // loop.
    ASSERT_TRUE(decoded->end) << c.name;
    EXPECT_EQ(decoded->end->kind, ErrorKind::UnexpectedEnd) << c.name;
    EXPECT_EQ(decoded->decode_errors, 0) << c.name;
  }
}

// Vorbis takes the new headers in its stride; FLAC needs its decoder made anew.
TEST(MediaLayer, AChainedOggStreamWithANewRateAndChannelCountPlaysOn) {
  // For each codec, two tones with different rates and channel counts are concatenated into one
  // chained Ogg stream.
  for (std::string_view codec : {"-c:a libvorbis -q:a 4 -f ogg", "-c:a flac -f ogg"}) {
    const std::string first = test_support::ffmpeg_tone(codec, {1.0, 44100, 2});
    const std::string second = test_support::ffmpeg_tone(codec, {1.0, 22050, 1});
    auto decoded = decode_all(first + second, "ogg");
    ASSERT_TRUE(decoded) << codec << ": " << decoded.error().error.full();
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> shapes = {{44100, 2}, {22050, 1}};
    EXPECT_EQ(decoded->shapes, shapes) << codec;
    // 1 s of 44100 Hz stereo is 88200 samples and 1 s of 22050 Hz mono is 22050, so about 110250
    // samples in all, within 5%.
    EXPECT_NEAR(double(decoded->samples.size()), 44100 * 2 + 22050, 0.05 * (44100 * 2 + 22050))
        << codec;
    EXPECT_EQ(decoded->end->kind, ErrorKind::UnexpectedEnd) << codec;
  }
}

struct RefusedCase {
  std::string name;
  std::string bytes;
  std::optional<std::string> hint;
  std::string message;
};

// Formats and codecs beyond the layer's own are refused, and nothing it reads makes it open
// a file or URL: a playlist or concat script naming the local server leaves it unasked.
TEST(MediaLayer, RefusesOtherFormatsAndCodecsAndOpensNothingItself) {
  // A local HTTP server whose request log shows whether anything tried to fetch the segment named
  // in the inputs.
  test_support::HttpServer server;
  const std::string segment = server.url("/segment.ts");
  const std::vector<RefusedCase> cases = {
      {"HLS playlist",
       "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + segment + "\n#EXT-X-ENDLIST\n", "m3u8",
       "format hls is not supported"},
      {"concat script", "ffconcat version 1.0\nfile '" + segment + "'\n", "ffconcat",
       "format concat is not supported"},
      {"ADTS AAC", test_support::ffmpeg_tone(tf::AAC_LC), "aac", "format aac is not supported"},
      {"Ogg Opus", test_support::ffmpeg_tone("-c:a libopus -f ogg", {1.0, 48000, 2}), "ogg",
       "codec opus is not supported"},
      {"WAV with ADPCM", test_support::ffmpeg_tone("-c:a adpcm_ima_wav -f wav"), "wav",
       "codec adpcm_ima_wav is not supported"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_all(c.bytes, c.hint);
    // The refusal must surface at probe or decoder opening as a failed result of kind Other
    // carrying the exact message.
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error().kind, ErrorKind::Other) << c.name;
    EXPECT_EQ(decoded.error().error.full(), c.message) << c.name;
  }
  // No request reached the server, so neither the playlist nor the concat script made the layer
  // open the segment URL.
  EXPECT_TRUE(server.requests().empty());
}

// A station joined between two frames: the first few kilobytes must do, since a live
// stream gives no more than real time after them.
TEST(MediaLayer, AnMp3StreamJoinedMidwayIsRecognisedFromItsFirstFrames) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {5.0});
  for (std::optional<std::string> hint :
       {std::optional<std::string>("mp3"), std::optional<std::string>()}) {
    // Starts at an arbitrary offset inside the file, offers only 8000 bytes and then fails like a
    // live source waiting for data, with and without the format hint.
    auto decoded = decode_all(mp3.substr(10'001, 8000), hint, Error::io("no more yet"));
    ASSERT_TRUE(decoded) << decoded.error().error.full();
    // More than 10000 frames must come out of those 8000 bytes, so recognition cannot need a
    // longer run of input.
    EXPECT_GT(decoded->frames(), 10'000u);
    // The source's own error becomes the end of decoding.
    EXPECT_EQ(decoded->end->error.full(), "no more yet");
  }
}

TEST(MediaLayer, FailuresOfTheByteSourceKeepTheirOwnErrorAndKind) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3);
  // Half of the file, so the byte source fails partway through the audio.
  const std::string cut = mp3.substr(0, mp3.size() / 2);

  auto broken = decode_all(cut, "mp3", Error::io("connection reset"));
  ASSERT_TRUE(broken);
  // An I/O failure of the source ends decoding with kind Other and its own message, after the
  // frames already decoded.
  EXPECT_EQ(broken->end->kind, ErrorKind::Other);
  EXPECT_EQ(broken->end->error.full(), "connection reset");
  EXPECT_GT(broken->frames(), 30000u);

  auto early = decode_all(cut, "mp3", Error::unexpected_end("the stream ended early"));
  ASSERT_TRUE(early);
  // A source failing with unexpected_end keeps the UnexpectedEnd kind instead of becoming Other.
  EXPECT_EQ(early->end->kind, ErrorKind::UnexpectedEnd);

  auto before_header = decode_all("", "mp3", Error::io("timed out"));
  // With no bytes at all the source fails before a header can be read, so the whole call fails,
  // still with the source's message.
  ASSERT_FALSE(before_header);
  EXPECT_EQ(before_header.error().error.full(), "timed out");
}

TEST(MediaLayer, DamagedFramesAreReportedAsDecodeErrorsAndDecodingGoesOn) {
  std::string flac = test_support::ffmpeg_tone(tf::FLAC, {3.0});
  // XORs up to 200 bytes at each multiple of a quarter of the file's size, damaging several
  // stretches of the stream.
  for (std::size_t at = flac.size() / 4; at < flac.size(); at += flac.size() / 4)
    for (std::size_t i = 0; i < 200 && at + i < flac.size(); ++i) flac[at + i] ^= 0x5A;
  auto decoded = decode_all(flac, "flac");
  ASSERT_TRUE(decoded) << decoded.error().error.full();
  EXPECT_EQ(decoded->end->kind, ErrorKind::UnexpectedEnd);
  // At least 60% of the 3 s at 44100 Hz, that is 79380 frames, must still be decoded around the
  // damage.
  EXPECT_GT(double(decoded->frames()), 0.6 * 3 * 44100);
}

TEST(MediaLayer, FfmpegLogLinesGoToTheMediaTargetAndNotToStandardError) {
  test_support::LogCapture capture("halcyra::audio::media");

  ::testing::internal::CaptureStderr();
  std::string flac = test_support::ffmpeg_tone(tf::FLAC, {1.0});
  // Damages 300 bytes in the middle of the file so the FLAC decoder has something to complain
  // about.
  for (std::size_t i = flac.size() / 2; i < flac.size() / 2 + 300; ++i) flac[i] ^= 0x33;
  auto decoded = decode_all(flac, "flac");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  capture.release();

  ASSERT_TRUE(decoded);
  EXPECT_EQ(stderr_text, "");
  const auto lines = capture.lines();
  ASSERT_FALSE(lines.empty());
  bool flac_line = false;
  for (const auto& line : lines) {
    // One record per line, without the line feed FFmpeg ends it with.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.back() == '\n' ? line[line.size() - 2] : line.back(), '\n') << line;
    // A line carrying FFmpeg's "[flac @ " context prefix shows that the decoder's own log reached
    // this target.
    flac_line = flac_line || line.find("[flac @ ") != std::string::npos;
  }
  EXPECT_TRUE(flac_line);
}

// ICY metadata that reaches the decoder (a station that sends it unasked) makes the same
// complaint at every block: it is logged once, then counted.
TEST(MediaLayer, ARepeatedDecoderComplaintIsLoggedOnceAndCounted) {
  test_support::LogCapture capture("halcyra::audio::media");

  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {20.0});
  // An ICY-style metadata block, a length byte followed by zero-padded StreamTitle text, inserted
  // after every 16000 bytes of MP3 so the decoder meets the same foreign bytes again and again.
  std::string block(1 + 48, '\0');
  block[0] = 3;
  block.replace(1, 23, "StreamTitle='A - B';");
  std::string with_metadata;
  for (std::size_t at = 0; at < mp3.size(); at += 16000)
    with_metadata += mp3.substr(at, 16000) + block;
  auto decoded = decode_all(with_metadata, "mp3");
  capture.release();

  ASSERT_TRUE(decoded);
  const auto lines = capture.lines();
  ASSERT_FALSE(lines.empty());
  // Each complaint is logged once as it came, and then as a count now and then.
  for (const std::string_view complaint : {"Header missing", "overread, skip"}) {
    SCOPED_TRACE(complaint);
    auto first = 0, counts = 0;
    for (const auto& line : lines) {
      if (!line.contains(complaint)) continue;
      // Lines ending in the count suffix are tallied as repeats; any other line with the complaint
      // is a first log.
      ++(line.contains("more like it)") ? counts : first);
    }
    // Exactly one uncounted line for each complaint, however many blocks caused it.
    EXPECT_EQ(first, 1);
    EXPECT_GE(counts, 1);
  }
}

TEST(RepeatFilter, PassesTheFirstOfEachLineAndTheCountAtPowersOfTen) {
  RepeatFilter filter;
  // The first line of each form passes unchanged.
  EXPECT_EQ(filter.pass("skip 8"), "skip 8");
  EXPECT_EQ(filter.pass("b"), "b");
  std::vector<std::string> passed;
  for (int i = 0; i < 1000; ++i)
    if (auto line = filter.pass(fmt::format("skip {}", i % 7))) passed.push_back(*line);
  // Counts pass at the 10th, 100th and 1000th repeat: i = 9 gives "skip 2", i = 99 gives "skip 1"
  // and i = 999 gives "skip 5", each shown with the text of the line that reached the count.
  EXPECT_EQ(passed, (std::vector<std::string>{"skip 2 (and 10 more like it)",
                                              "skip 1 (and 100 more like it)",
                                              "skip 5 (and 1000 more like it)"}));
  // "b" was already seen, and its second sighting is no power of ten, so nothing passes.
  EXPECT_EQ(filter.pass("b"), std::nullopt);
  // "skip x" differs in a letter rather than a digit, so it is a new line and passes.
  EXPECT_EQ(filter.pass("skip x"), "skip x");
}

}  // namespace
}  // namespace halcyra::audio::media
