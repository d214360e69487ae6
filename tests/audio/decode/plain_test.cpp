/*
 * Tests play_stream end to end against a local HttpServer. Each route returns a scripted Reply,
 * and play() runs the stream into a PcmCollector's sink while recording the ICY titles reported.
 * The tests check the PCM, the titles and request headers, and for each failure its kind, its
 * error chain and its user sentence. Cases cover every codec path, HTTP and body failures,
 * time-outs and the no-audio limit, stopping, bounds on rate and channels, chained Ogg, the log
 * record and extension_hint.
 */
#include "audio/decode/plain.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/sentence.h"
#include "audio/stream.h"
#include "http/http.h"
#include "support/http_server.h"
#include "support/icy_body.h"
#include "support/log_capture.h"
#include "support/pcm_collector.h"
#include "support/tone_media.h"

namespace halcyra::audio::decode {
namespace {

namespace tf = test_support::tone_format;
using namespace std::chrono_literals;
using test_support::Collected;
using test_support::HttpServer;
using test_support::PcmCollector;
using test_support::Reply;
using test_support::Tone;

// What one play() call produced: the stream's result, the chunks the collector received, and the
// titles in the order they were reported.
struct Played {
  Result<void> result;
  Collected pcm;
  std::vector<std::string> titles;
};

// The collector is passed in so that a test can give it a time argument or set its stop flag.
// Chunks are taken only after play_stream returns, so pcm also holds what arrived before a
// failure.
Played play(const std::string& url, PcmCollector& collector) {
  Played out;
  out.result = play_stream(url, collector.sink(), [&](std::string t) { out.titles.push_back(t); });
  out.pcm = collector.take();
  return out;
}

// Uses a default collector, for tests that need neither a time argument nor a stop.
Played play(const std::string& url) {
  PcmCollector collector;
  return play(url, collector);
}

struct StationCase {
  std::string name;
  std::string path;
  std::optional<std::string> content_type;
  std::string audio;
  std::uint32_t rate;
  std::uint16_t channels;
};

// Each kind of station, with ICY titles every 4,000 bytes, played to the end.
TEST(PlainRoad, PlaysEveryCodecThroughIcyMetadataToTheEnd) {
  const Tone tone{3.0};
  const std::vector<StationCase> cases = {
      {"MP3", "/live", "audio/mpeg", test_support::ffmpeg_tone(tf::MP3, tone), 44100, 2},
      {"AAC-LC", "/live", "audio/aacp", test_support::ffmpeg_tone(tf::AAC_LC, tone), 44100, 2},
      {"HE-AAC", "/live", "audio/aac", test_support::fdk_he_aac_adts(tone), 44100, 2},
      {"ADTS without a type", "/live", std::nullopt, test_support::ffmpeg_tone(tf::AAC_LC, tone),
       44100, 2},
      {"Ogg Vorbis", "/live", "application/ogg", test_support::ffmpeg_tone(tf::VORBIS, tone), 44100,
       2},
      {"FLAC", "/live.flac", "audio/flac", test_support::ffmpeg_tone(tf::FLAC, tone), 44100, 2},
      {"WAV by its bytes", "/stream.WAV", "audio/x-wav",
       test_support::ffmpeg_tone(tf::WAV, {3.0, 22050, 1}), 22050, 1},
  };
  // Each case gets a fresh server, so requests().at(0) is this case's own request.
  for (const auto& c : cases) {
    HttpServer server;
    // Of the titles "Artist - One", "" and "Two", the empty one must not reach the callback, so
    // the second title seen is "Two".
    Reply reply = Reply::ok(test_support::icy_body(c.audio, 4000, {"Artist - One", "", "Two"}))
                      .header("icy-metaint", "4000");
    if (c.content_type) reply.header("Content-Type", *c.content_type);
    server.route(c.path, reply);
    const Played played = play(server.url(c.path));
    ASSERT_TRUE(played.result) << c.name << ": " << played.result.error().full();
    ASSERT_FALSE(played.pcm.chunks.empty()) << c.name;
    EXPECT_EQ(played.pcm.chunks.front().sample_rate, c.rate) << c.name;
    EXPECT_EQ(played.pcm.chunks.front().channels, c.channels) << c.name;
    // Encoders add up to a few thousand frames of delay and padding.
    EXPECT_NEAR(double(played.pcm.frames()), 3.0 * c.rate, 8192) << c.name;
    ASSERT_GE(played.titles.size(), 2u) << c.name;
    EXPECT_EQ(played.titles[0], "Artist - One") << c.name;
    EXPECT_EQ(played.titles[1], "Two") << c.name;
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Icy-MetaData"), "1");
    EXPECT_EQ(request.header("User-Agent"), http::USER_AGENT);
  }
}

struct FailureCase {
  std::string name;
  Reply reply;
  std::string message;  // the whole chain
  Error::Kind kind;
};

TEST(PlainRoad, FailuresCarryTheirKindAndContext) {
  const std::string adts = test_support::ffmpeg_tone(tf::AAC_LC, {1.0});
  const std::string long_mp3 = test_support::ffmpeg_tone(tf::MP3, {70.0});
  // Messages are prefixes of the full error chain; an empty message checks only the kind. The long
  // MP3 gives the AAC decoder enough non-AAC data to refuse it before the body ends. An ADTS body
  // typed as MPEG goes to the media layer, which names aac as unsupported. The same cut bodies
  // that the media layer treats as an end fail here on the AAC path with IoUnexpectedEnd.
  const std::vector<FailureCase> cases = {
      {"MP3 in an AAC answer", Reply::ok(long_mp3).header("Content-Type", "audio/aac"),
       "the stream isn't AAC audio", Error::Kind::Other},
      {"not found", Reply::status(404, "gone"), "", Error::Kind::HttpStatus},
      {"unavailable", Reply::status(503), "", Error::Kind::HttpStatus},
      {"empty body", Reply::ok("").header("Content-Type", "audio/mpeg"), "the stream sent no audio",
       Error::Kind::Other},
      {"AAC in an MP3 answer", Reply::ok(adts).header("Content-Type", "audio/mpeg"),
       "unsupported stream format: format aac is not supported", Error::Kind::Other},
      {"text", Reply::ok(std::string(5000, 'x')).header("Content-Type", "text/html"),
       "unsupported stream format", Error::Kind::Other},
      {"AAC body cut short",
       Reply::ok(adts.substr(0, adts.size() / 2))
           .content_length(adts.size())
           .close()
           .header("Content-Type", "audio/aac"),
       "reading stream", Error::Kind::IoUnexpectedEnd},
      {"AAC body ending inside metadata",
       Reply::ok(test_support::icy_body(adts, 4000, {"T"}).substr(0, 4005))
           .header("Content-Type", "audio/aac")
           .header("icy-metaint", "4000"),
       "reading stream: the stream ended early", Error::Kind::IoUnexpectedEnd},
  };
  for (const auto& c : cases) {
    HttpServer server;
    server.route("/s", c.reply);
    const Played played = play(server.url("/s"));
    ASSERT_FALSE(played.result) << c.name;
    EXPECT_EQ(played.result.error().kind(), c.kind)
        << c.name << ": " << played.result.error().full();
    if (!c.message.empty()) {
      EXPECT_TRUE(played.result.error().full().starts_with(c.message))
          << c.name << ": " << played.result.error().full();
    }
  }
}

// The server sends 20,000 bytes, then holds the connection open without a length. The read must
// time out between 14 and 25 seconds after the start, showing up as "reading stream" with
// HttpTimeout among its causes.
TEST(PlainRoad, AStalledStationFailsWhileReadingAfterTheTimeOut) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {2.0});
  HttpServer server;
  server.route("/stall", Reply::ok(mp3.substr(0, 20000))
                             .stall()
                             .without_content_length()
                             .header("Content-Type", "audio/mpeg"));
  const auto start = std::chrono::steady_clock::now();
  const Played played = play(server.url("/stall"));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(played.result);
  EXPECT_EQ(played.result.error().message(), "reading stream") << played.result.error().full();
  EXPECT_TRUE(played.result.error().has_cause(Error::Kind::HttpTimeout))
      << played.result.error().full();
  EXPECT_GT(took, 14s);
  EXPECT_LT(took, 25s);
}

// Every read of a stream that drips a byte a second succeeds within its time-out: only the
// limit on a session without audio ends it, in the probe or inside the media layer.
TEST(PlainRoad, AStreamThatSendsNoAudioWithinTheLimitEnds) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {2.0});
  // Past the probe's 4,096 bytes, less than a chunk of audio: the media layer then waits
  // for the rest of its packet, one byte a second.
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {1.0});
  HttpServer server;
  // /drip sends one "x" a second without end, and /wav sends the first 6,000 bytes of a WAV and
  // then one zero byte a second.
  server.route("/drip", Reply::trickle("x", 1s).header("Content-Type", "audio/mpeg"));
  server.route("/wav", Reply::stream([head = wav.substr(0, 6000), sent = false]() mutable {
                         if (!std::exchange(sent, true)) return std::optional<std::string>(head);
                         std::this_thread::sleep_for(1s);
                         return std::optional<std::string>(std::string(1, '\0'));
                       }).header("Content-Type", "audio/x-wav"));
  // /slow sends 20,000 bytes of MP3, pauses three seconds, then sends the rest.
  server.route("/slow", Reply::ok(mp3.substr(0, 20000))
                            .delay(3s)
                            .body(mp3.substr(20000))
                            .header("Content-Type", "audio/mpeg"));
  for (const char* path : {"/drip", "/wav"}) {
    SCOPED_TRACE(path);
    // Each read succeeds, yet the run must end in under 5 s with the no-audio sentence.
    PcmCollector collector(2s);
    const auto start = std::chrono::steady_clock::now();
    const Played played = play(server.url(path), collector);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(played.result);
    EXPECT_EQ(user_sentence(played.result.error()), "The stream sent no audio.")
        << played.result.error().full();
    EXPECT_LT(took, 5s);
  }
  // Once audio was handed over, a pause longer than the limit is no failure.
  PcmCollector collector(2s);
  const Played slow = play(server.url("/slow"), collector);
  ASSERT_TRUE(slow.result) << slow.result.error().full();
  // The three-second pause is longer than the collector's 2 s, yet all two seconds at 44,100 Hz
  // come out, within 4,000 frames.
  EXPECT_NEAR(double(slow.pcm.frames()), 2.0 * 44100, 4000);
}

// Both bodies are cut: one sends half its declared Content-Length and then closes, the other stops
// inside a metadata block. Played as MP3 through the media layer, each must succeed with more than
// 20,000 frames from before the cut.
TEST(PlainRoad, TheMediaLayerEndsCutBodiesLikeTheirEnd) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {2.0});
  const std::vector<std::pair<std::string, Reply>> cases = {
      {"declared length not reached",
       Reply::ok(mp3.substr(0, mp3.size() / 2)).content_length(mp3.size()).close()},
      {"inside a metadata block",
       Reply::ok(test_support::icy_body(mp3, 4000, {"T"}).substr(0, 3 * 4021 + 4005))
           .header("icy-metaint", "4000")},
  };
  for (const auto& [name, reply] : cases) {
    HttpServer server;
    server.route("/s", Reply(reply).header("Content-Type", "audio/mpeg"));
    const Played played = play(server.url("/s"));
    ASSERT_TRUE(played.result) << name << ": " << played.result.error().full();
    EXPECT_GT(played.pcm.frames(), 20000u) << name;
  }
}

// Port 1 on the loopback address is expected to have no listener, so the failure's chain must
// include HttpConnect.
TEST(PlainRoad, AConnectionThatNobodyAnswersIsAConnectError) {
  const Played played = play("http://127.0.0.1:1/live");
  ASSERT_FALSE(played.result);
  EXPECT_TRUE(played.result.error().has_cause(Error::Kind::HttpConnect))
      << played.result.error().full();
}

// The client is given /given and is redirected to /final.wav. Exactly one "playing" line must be
// logged, and it must name the address as given, not the redirect target.
TEST(PlainRoad, ThePlayingRecordNamesTheAddressAsGiven) {
  test_support::LogCapture capture("halcyra::audio");
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {0.2});
  HttpServer server;
  server.route("/given", Reply::redirect("/final.wav"));
  server.route("/final.wav", Reply::ok(wav));
  const Played played = play(server.url("/given"));
  capture.release();
  ASSERT_TRUE(played.result) << played.result.error().full();
  std::vector<std::string> lines;
  for (const auto& line : capture.lines())
    if (line.starts_with("playing ")) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("playing " + server.url("/given") + " (Other, None, metaint 0)"))
      << lines[0];
}

TEST(PlainRoad, AnAddressThatDoesNotParseFailsWithASentenceAboutTheAddress) {
  // A space in the path keeps the address from parsing, and the user sentence must begin with the
  // invalid-URL wording.
  const Played played = play("http://127.0.0.1/with space");
  ASSERT_FALSE(played.result);
  EXPECT_TRUE(user_sentence(played.result.error()).starts_with("The address isn't a valid URL ("))
      << user_sentence(played.result.error());
}

TEST(PlainRoad, AShortStreamIsPlayedAndEndsWithAFinalShortChunk) {
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {1.0, 8000, 1}).substr(0, 100);
  // The header ends 8 bytes after "data", covering the chunk id and its 4-byte size. The rest of
  // the 100 bytes are 16-bit samples, so one chunk of (100 − header) / 2 samples arrives, far
  // short of the 800 samples of a tenth of a second.
  const std::size_t header = wav.find("data") + 8;
  HttpServer server;
  server.route("/short", Reply::ok(wav));
  const Played played = play(server.url("/short"));
  ASSERT_TRUE(played.result) << played.result.error().full();
  ASSERT_EQ(played.pcm.chunks.size(), 1u);
  EXPECT_EQ(played.pcm.chunks[0].samples.size(), (100u - header) / 2);
}

// Two Vorbis streams are sent back to back at 44,100 and then 48,000 Hz. Once runs of equal rates
// are collapsed, exactly those two rates must remain, in that order.
TEST(PlainRoad, AChainedOggStreamWithARateChangeHandsOverBothParts) {
  const std::string first = test_support::ffmpeg_tone(tf::VORBIS, {1.0, 44100, 2});
  const std::string second = test_support::ffmpeg_tone(tf::VORBIS, {1.0, 48000, 2});
  HttpServer server;
  server.route("/chain", Reply::ok(first + second).header("Content-Type", "audio/ogg"));
  const Played played = play(server.url("/chain"));
  ASSERT_TRUE(played.result) << played.result.error().full();
  std::vector<std::uint32_t> rates;
  for (const auto& chunk : played.pcm.chunks)
    if (rates.empty() || rates.back() != chunk.sample_rate) rates.push_back(chunk.sample_rate);
  EXPECT_EQ(rates, (std::vector<std::uint32_t>{44100, 48000}));
}

TEST(PlainRoad, AContentTypeWithBytesOutsideVisibleAsciiCountsAsNone) {
  // As "audio/mpeg" the ADTS bytes would go to the media layer, which refuses them.
  const std::string adts = test_support::ffmpeg_tone(tf::AAC_LC, {1.0});
  HttpServer server;
  // The 0x7F after the type makes the header count as absent, so the ADTS bytes are recognised by
  // their content and decoded; more than 40,000 frames must arrive.
  server.route("/s", Reply::ok(adts).header("Content-Type", "audio/mpeg\x7F"));
  const Played played = play(server.url("/s"));
  ASSERT_TRUE(played.result) << played.result.error().full();
  EXPECT_GT(played.pcm.frames(), 40000u);
}

// The server hands out 4,000 bytes every 10 ms. Half a second in, the collector's stop flag is
// set; play must then return Stopped, and the server must become idle within 2 s.
TEST(PlainRoad, AStopEndsTheRoadWithStopped) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {60.0});
  HttpServer server;
  server.route("/endless", Reply::stream([&mp3, at = std::size_t{0}]() mutable {
                             std::this_thread::sleep_for(10ms);
                             at += 4000;
                             return std::optional<std::string>(mp3.substr(at - 4000, 4000));
                           }).header("Content-Type", "audio/mpeg"));
  PcmCollector collector;
  std::thread stopper([&] {
    std::this_thread::sleep_for(500ms);
    collector.stop()->store(true);
  });
  const Played played = play(server.url("/endless"), collector);
  stopper.join();
  ASSERT_FALSE(played.result);
  EXPECT_EQ(played.result.error().kind(), Error::Kind::Stopped) << played.result.error().full();
  EXPECT_TRUE(server.wait_until_idle(2s));
}

// A 16-bit PCM WAV header that declares `rate` and `channels` and a body without end.
std::string endless_wav_header(std::uint32_t rate, std::uint16_t channels) {
  std::string h;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](std::uint16_t v) { h += {char(v & 0xFF), char(v >> 8)}; };
  h += "RIFF";
  // The RIFF and data sizes are both the largest 32-bit value, so neither marks an end of the
  // stream.
  u32(0xFFFFFFFF);
  h += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  // The byte rate and block align follow from 16-bit samples: rate × channels × 2 and channels ×
  // 2. For 48,000 Hz with 8 channels that gives 768,000 and 16.
  u32(rate * channels * 2);
  u16(std::uint16_t(channels * 2));
  u16(16);
  h += "data";
  u32(0xFFFFFFFF);
  return h;
}

// The header, then quiet noise: `body_bytes` of it, or for as long as the client reads.
Reply endless_wav(std::uint32_t rate, std::uint16_t channels,
                  std::optional<std::size_t> body_bytes = std::nullopt) {
  // The first call returns the header; after that each call returns 65,536 bytes of 0x01. Once
  // body_bytes are reached, an empty optional ends the body. `sent` counts whole pieces, so a
  // limit is rounded up to a multiple of 65,536, and without a limit the body never ends.
  constexpr std::size_t PIECE = 65536;
  return Reply::stream([header = endless_wav_header(rate, channels), body_bytes,
                        sent = std::size_t{0}, started = false]() mutable {
           if (!started) {
             started = true;
             return std::optional<std::string>(header);
           }
           if (body_bytes && sent >= *body_bytes) return std::optional<std::string>();
           sent += PIECE;
           return std::optional<std::string>(std::string(PIECE, '\x01'));
         })
      .header("Content-Type", "audio/wav");
}

struct FormatCase {
  std::uint32_t rate;
  std::uint16_t channels;
  std::string sentence;  // empty: played
};

// Nothing slows a stream before its first hand-off: a format that no output plays is refused
// before a sample is kept, however much the stream would send.
TEST(PlainRoad, RefusesAStreamFormatOutsideTheBoundsAndPlaysItsEdges) {
  const std::vector<FormatCase> cases = {
      {2'147'483'647, 2, "The stream's sample rate of 2147483647 Hz is outside 8000 to 384000 Hz."},
      {20'000'000, 2, "The stream's sample rate of 20000000 Hz is outside 8000 to 384000 Hz."},
      {384'001, 1, "The stream's sample rate of 384001 Hz is outside 8000 to 384000 Hz."},
      {7'999, 1, "The stream's sample rate of 7999 Hz is outside 8000 to 384000 Hz."},
      {44'100, 9, "The stream has 9 channels, more than 8."},
      {8'000, 1, ""},
      {384'000, 2, ""},
      {48'000, 8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} Hz, {} channels", c.rate, c.channels));
    HttpServer server;
    const bool refused = !c.sentence.empty();
    // Half a second of an accepted format; a refused one has no end.
    server.route("/s", endless_wav(c.rate, c.channels,
                                   refused ? std::nullopt
                                           : std::optional<std::size_t>(c.rate * c.channels)));
    PcmCollector collector;
    // The refusal must come long before this stop.
    std::jthread stopper([stop = collector.stop(), refused](std::stop_token ending) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      // An accepted format returns at once. For a refused one the thread waits up to 10 s and sets
      // stop only if the wait ran out, rather than ending because the jthread's destructor
      // requested a stop. A refusal that comes in time therefore leaves the flag alone and costs
      // no wait.
      if (!refused) return;
      wake.wait_for(lock, ending, 10s, [] { return false; });
      if (!ending.stop_requested()) stop->store(true);
    });
    const Played played = play(server.url("/s"), collector);
    if (!refused) {
      ASSERT_TRUE(played.result) << played.result.error().full();
      ASSERT_FALSE(played.pcm.chunks.empty());
      EXPECT_EQ(played.pcm.chunks.front().sample_rate, c.rate);
      // Accepted streams come out with at most two channels, so the 8-channel edge yields stereo
      // chunks.
      EXPECT_EQ(played.pcm.chunks.front().channels, std::min<std::uint16_t>(c.channels, 2));
    } else {
      ASSERT_FALSE(played.result);
      EXPECT_EQ(user_sentence(played.result.error()), c.sentence) << played.result.error().full();
      // No chunk may be handed over before the refusal.
      EXPECT_TRUE(played.pcm.chunks.empty());
    }
  }
}

struct HintCase {
  std::string url;
  std::optional<std::string> hint;
};

// The hint is the lowercased text after the last dot of the final path segment, with query and
// fragment ignored. No dot gives none, a trailing dot gives an empty string, and text that is not
// a URL gives none.
TEST(ExtensionHint, Table) {
  const std::vector<HintCase> cases = {
      {"http://host/stream.MP3", "mp3"},
      {"http://host/stream.mp3?x=1.ogg", "mp3"},
      {"http://host/a.b/live", std::nullopt},
      {"http://host/live", std::nullopt},
      {"http://host/", std::nullopt},
      {"http://host", std::nullopt},
      {"https://host/radio/stream.ogg#t.flac", "ogg"},
      {"http://host/x.tar.FLAC", "flac"},
      {"http://host/trailing.", ""},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_hint(c.url), c.hint) << c.url;
}

}  // namespace
}  // namespace halcyra::audio::decode
