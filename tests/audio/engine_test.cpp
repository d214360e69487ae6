#include "audio/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_server.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/private_network.h"
#include "support/sanitizers.h"
#include "support/scoped_env.h"
#include "support/tone_media.h"
#include "support/wait.h"

namespace halcyra::audio {
namespace {

namespace tf = test_support::tone_format;
using namespace std::chrono_literals;
using test_support::AudioSink;
using test_support::HttpServer;
using test_support::Recording;
using test_support::Reply;
using test_support::wait_until;

struct Events {
  EventReceiver rx;
  EventSender tx;
};

Events channel() {
  auto [tx, rx] = sync::unbounded<SessionEvent>();
  return {std::move(rx), std::move(tx)};
}

// Every event that arrives within `wait`.
std::vector<SessionEvent> collect(EventReceiver& rx, std::chrono::milliseconds wait) {
  std::vector<SessionEvent> out;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto [status, item] = rx.recv_until(deadline);
    if (status != sync::RecvStatus::Item) return out;
    out.push_back(std::move(*item));
  }
}

// An endless MP3 tone, sent as fast as the client takes it.
Reply endless_mp3(const std::string& mp3) {
  return Reply::stream([&mp3, at = std::size_t{0}]() mutable {
           if (at + 8192 > mp3.size()) at = 0;
           at += 8192;
           return std::optional<std::string>(mp3.substr(at - 8192, 8192));
         })
      .header("Content-Type", "audio/mpeg");
}

class EngineTest : public ::testing::Test {
 protected:
  // Plays an endless MP3 tone until the stream thread waits on the full chunk channel.
  Started start_blocked_stream(Engine& engine) {
    mp3_ = test_support::ffmpeg_tone(tf::MP3, {20.0});
    server_.route("/live", endless_mp3(mp3_));
    Started started = engine.play(server_.url("/live"));
    EXPECT_TRUE(wait_until([&] { return started.status->active.load(); }, 5s));
    std::this_thread::sleep_for(500ms);  // the channel is full by now
    return started;
  }

  AudioSink sink_;
  std::string mp3_;  // served by server_, so it outlives it
  HttpServer server_;
};

TEST_F(EngineTest, SessionIdsCountSuccessfulStartsAndAStartStopsTheOldSessionFirst) {
  const std::string mp3 = test_support::ffmpeg_tone(tf::MP3, {20.0});
  server_.route("/live", endless_mp3(mp3));
  auto [rx, tx] = channel();
  Engine engine(tx);

  const Started first = engine.play(server_.url("/live"));
  EXPECT_EQ(first.id, 1u);
  ASSERT_TRUE(wait_until([&] { return first.status->active.load(); }, 5s));

  const Started second = engine.play(server_.url("/live"));
  EXPECT_EQ(second.id, 2u);
  EXPECT_FALSE(first.status->active.load());
  ASSERT_TRUE(wait_until([&] { return second.status->active.load(); }, 5s));

  const std::size_t requests = server_.requests().size();
  {
    test_support::NoAudioDevice no_device;
    test_support::LogCapture log("halcyra::audio", "%l %v");
    const Started failed = engine.play(server_.url("/live"));
    EXPECT_EQ(failed.id, 3u);
    auto [status, item] = rx.recv_for(10s);
    ASSERT_EQ(status, sync::RecvStatus::Item);
    EXPECT_EQ(item->first, 3u);
    EXPECT_EQ(item->second.kind, Event::Kind::NoOutput);
    EXPECT_TRUE(item->second.text.starts_with("No audio output: ")) << item->second.text;
    // Logged as a warning, as stream failures are.
    const std::vector<std::string> logged = log.lines();
    EXPECT_NE(std::ranges::find(logged, "warning " + item->second.text + "\n"), logged.end())
        << logged.size() << " records";
  }
  EXPECT_FALSE(second.status->active.load());
  EXPECT_EQ(server_.requests().size(), requests) << "a session without output fetched";

  const Started fourth = engine.play(server_.url("/live"));
  EXPECT_EQ(fourth.id, 4u);
  for (const auto& [id, event] : collect(rx, 300ms))
    EXPECT_EQ(event.kind, Event::Kind::Title) << "session " << id << ": " << event.text;
}

// The stream thread waits on a full chunk channel; a stop ends it at its next 100 ms step,
// and it lets go of the stream as it ends. (Dropping the engine also waits for the output to
// close, which the sound server paces: that is not the thread's time.)
TEST_F(EngineTest, AStopEndsABlockedStreamThreadQuicklyAndSilently) {
  auto [rx, tx] = channel();
  auto engine = std::make_unique<Engine>(std::move(tx));
  const Started started = start_blocked_stream(*engine);
  ASSERT_EQ(server_.open_connections(), 1u);

  const auto stop = std::chrono::steady_clock::now();
  engine->stop();
  EXPECT_TRUE(server_.wait_until_idle(30s));
  // Without the stop the thread would sit out the client's 15 s read time-out; the bound
  // leaves a loaded machine (and the sanitizers) room.
  const auto ended = std::chrono::steady_clock::now() - stop;
  EXPECT_LT(ended, 5s);
  EXPECT_FALSE(started.status->active.load());

  engine.reset();  // drops the engine's event sender
  // The channel closes once the stream thread has dropped its sender too, without an event.
  auto [status, item] = rx.recv_for(5s);
  EXPECT_EQ(status, sync::RecvStatus::Closed);
  EXPECT_FALSE(item.has_value());
}

// A stream thread that outlived its engine could still be logging while the process exits.
TEST_F(EngineTest, DroppingTheEngineWaitsUntilItsStreamThreadHasEnded) {
  auto [rx, tx] = channel();
  auto engine = std::make_unique<Engine>(std::move(tx));
  start_blocked_stream(*engine);
  engine.reset();
  EXPECT_TRUE(rx.finished());  // the thread's event sender has gone too
}

// Two seconds of tone, heard in full, and the end reported only once it was played.
TEST_F(EngineTest, AFiniteStreamEndsOnceItsAudioWasPlayed) {
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {2.0});
  server_.route("/tone.wav", Reply::ok(wav).header("Content-Type", "audio/wav"));
  auto [rx, tx] = channel();
  Engine engine(tx);
  Recording recording(sink_);
  const auto recording_start = std::chrono::steady_clock::now();
  const Started started = engine.play(server_.url("/tone.wav"));

  auto [status, item] = rx.recv_for(10s);
  const double ended_at =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - recording_start).count();
  ASSERT_EQ(status, sync::RecvStatus::Item);
  EXPECT_EQ(item->first, 1u);
  EXPECT_EQ(item->second, Event::ended());
  std::this_thread::sleep_for(300ms);
  const auto played = recording.stop();
  EXPECT_TRUE(collect(rx, 500ms).empty());

  const auto left = played.channel(0);
  const auto loud = test_support::loud_range(left, 0.02f);
  ASSERT_TRUE(loud);
  const double tone_start = double(loud->first) / played.rate;
  const double tone_end = double(loud->second) / played.rate;
  EXPECT_NEAR(test_support::audible_seconds(left, played.rate, 0.02f), 2.0, 0.1);
  // The recording runs behind the mixer by the output's latency (a few tenths of a second);
  // an end reported when the last chunk was queued would come before the tone even starts.
  EXPECT_GT(ended_at, tone_start + 1.5);
  EXPECT_GT(ended_at, tone_end - 0.5);
}

struct DownmixCase {
  std::string layout;
  std::string channel;  // the only one that carries the tone
  int reference_channels;
};

// Every channel of a stream is heard: more than two are mixed down as ffmpeg's own standard
// matrix mixes them, and mono is heard on both sides at its own level.
TEST_F(EngineTest, EveryChannelOfAMultichannelStreamIsHeardAtTheMatrixLevel) {
  const std::vector<DownmixCase> cases = {
      {"5.1", "FC", 2},
      {"4.0", "BC", 2},
      {"mono", "FC", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout + " " + c.channel);
    const std::string flac =
        test_support::ffmpeg_tone_in_channel(tf::FLAC, c.layout, c.channel, {2.0});
    const std::vector<float> reference =
        test_support::ffmpeg_decode_f32(flac, c.reference_channels);
    HttpServer server;
    server.route("/tone.flac", Reply::ok(flac).header("Content-Type", "audio/flac"));
    auto [rx, tx] = channel();
    Engine engine(tx);
    Recording recording(sink_);
    engine.play(server.url("/tone.flac"));
    ASSERT_EQ(rx.recv_for(10s).first, sync::RecvStatus::Item);
    const auto played = recording.stop();

    for (std::uint16_t side = 0; side < 2; ++side) {
      SCOPED_TRACE(side == 0 ? "left" : "right");
      const auto heard = played.channel(side);
      const auto loud = test_support::loud_range(heard, 0.005f);
      ASSERT_TRUE(loud) << "silent";
      const auto middle = std::span(heard).subspan(loud->first + played.rate / 2, played.rate);
      std::vector<float> expected;
      const auto stride = std::size_t(c.reference_channels);
      for (std::size_t i = side % stride; i < reference.size(); i += stride)
        expected.push_back(reference[i]);
      const double expected_rms =
          test_support::rms(std::span(expected).subspan(AudioSink::RATE / 2, AudioSink::RATE));
      EXPECT_NEAR(test_support::rms(middle), expected_rms, 0.1 * expected_rms);
    }
  }
}

TEST_F(EngineTest, AnEndAfterAStopIsNotReported) {
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {1.5});
  server_.route("/tone.wav", Reply::ok(wav));
  auto [rx, tx] = channel();
  Engine engine(tx);
  const Started started = engine.play(server_.url("/tone.wav"));
  ASSERT_TRUE(wait_until([&] { return started.status->active.load(); }, 5s));
  engine.stop();
  EXPECT_TRUE(collect(rx, 2500ms).empty());
}

// A station that never answers, or stops sending, would otherwise hold its stream thread and
// connection until the read time-out (15 s), also when the program quits.
TEST_F(EngineTest, AStopLetsGoOfAStationThatSendsNothingAtOnce) {
  server_.route("/hang", Reply::no_answer());
  server_.route(
      "/stalled",
      Reply::ok("").header("Content-Type", "audio/mpeg").without_content_length().stall());
  for (const char* path : {"/hang", "/stalled"}) {
    SCOPED_TRACE(path);
    auto [rx, tx] = channel();
    Engine engine(tx);
    engine.play(server_.url(path));
    ASSERT_TRUE(wait_until([&] { return server_.open_connections() == 1; }, 5s));
    std::this_thread::sleep_for(300ms);
    const auto stop = std::chrono::steady_clock::now();
    engine.stop();
    EXPECT_TRUE(server_.wait_until_idle(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 5s);
    EXPECT_TRUE(collect(rx, 200ms).empty());
  }
}

TEST_F(EngineTest, TheStartVolumeComesFromTheEnvironmentAndSetVolumeStillApplies) {
  const std::string wav = test_support::ffmpeg_tone(tf::WAV, {4.0});
  server_.route("/tone.wav", Reply::ok(wav));
  test_support::ScopedEnv volume("HALCYRA_VOLUME", "0.25");
  auto [rx, tx] = channel();
  Engine engine(tx);
  Recording recording(sink_);
  const Started started = engine.play(server_.url("/tone.wav"));
  ASSERT_TRUE(wait_until([&] { return started.status->active.load(); }, 5s));
  std::this_thread::sleep_for(1500ms);
  engine.set_volume(1.0f);
  ASSERT_EQ(rx.recv_for(10s).first, sync::RecvStatus::Item);
  const auto played = recording.stop();

  const auto left = played.channel(0);
  const auto loud = test_support::loud_range(left, 0.005f);
  ASSERT_TRUE(loud);
  auto rms_at = [&](double from, double to) {
    const auto begin = loud->first + std::size_t(from * played.rate);
    const auto end = loud->first + std::size_t(to * played.rate);
    return test_support::rms(std::span(left).subspan(begin, end - begin));
  };
  const double quiet = rms_at(0.2, 1.2);
  const double full = rms_at(2.8, 3.8);
  // The tone's own level: 1/8 lowered by 3 dB for stereo, as RMS.
  EXPECT_NEAR(full, 0.125 / 2, 0.01);
  EXPECT_NEAR(quiet / full, 0.25, 0.03);
}

// A station whose name server never answers: the name lookup goes on in the background, and
// neither a stop nor dropping the engine waits for it.
TEST(EngineExit, DroppingTheEngineDoesNotWaitForANameLookupThatHangs) {
  if (auto refused = test_support::enter_private_network()) GTEST_SKIP() << *refused;
  test_support::SilentNameServer name_server;
  test_support::overlay_file("/etc/resolv.conf",
                             "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n");
  AudioSink sink;
  auto [rx, tx] = channel();
  auto engine = std::make_unique<Engine>(std::move(tx));
  engine->play("http://station.halcyra.test/live");
  ASSERT_TRUE(name_server.wait_for_query(5000));

  const auto dropping = std::chrono::steady_clock::now();
  engine.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - dropping, 1s);
  // The stream thread itself ends soon after, without an event.
  auto [status, item] = rx.recv_for(2s * test_support::SANITIZER_SLOWDOWN);
  EXPECT_EQ(status, sync::RecvStatus::Closed);
}

struct VolumeCase {
  std::optional<std::string> variable;
  float engine_volume;
  float expected;
};

TEST(StartVolume, Table) {
  const std::vector<VolumeCase> cases = {
      {std::nullopt, 0.7f, 0.7f}, {"0.25", 1.0f, 0.25f}, {"+0.5", 1.0f, 0.5f}, {"2", 1.0f, 2.0f},
      {"-1", 1.0f, -1.0f},        {"1e-1", 1.0f, 0.1f},  {".5", 1.0f, 0.5f},   {"loud", 0.7f, 0.7f},
      {"", 0.7f, 0.7f},           {" 0.5", 0.7f, 0.7f},  {"0.5 ", 0.7f, 0.7f}, {"0.5x", 0.7f, 0.7f},
      {"+-1", 0.7f, 0.7f},        {"+", 0.7f, 0.7f},
  };
  for (const auto& c : cases) {
    const auto text = c.variable ? std::optional<std::string_view>(*c.variable) : std::nullopt;
    EXPECT_FLOAT_EQ(start_volume(text, c.engine_volume), c.expected) << c.variable.value_or("-");
  }
}

}  // namespace
}  // namespace halcyra::audio
