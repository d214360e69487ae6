/*
 * Runs hls::play end to end against a local HTTP server and checks what it fetched, decoded,
 * titled and returned. The fixture routes segments and playlists. serve_loads steps through a
 * scripted list of playlist texts, one per load, and records when each load happened, so a test
 * controls what every reload sees. Session runs play on its own thread, gathering PCM through a
 * collector and titles through the callback. Tests read the result with wait(), then compare the
 * server's request log with the expected segment paths. Each Session is destroyed before the
 * fixture's server, and its destructor stops and joins the play first.
 */
#include "audio/hls/play.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/http.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/pcm_collector.h"
#include "support/ts_writer.h"

namespace halcyra::audio::hls {
namespace {

using namespace std::chrono_literals;
using namespace test_support;
using Clock = std::chrono::steady_clock;

// About 0.1 s of AAC per segment, cut from one ffmpeg tone.
const std::vector<std::string>& adts_parts() {
  // Built once on first use. The frames of one tone are grouped five at a time, and a trailing
  // group of fewer than five is dropped by the i + 5 <= size bound. Callers index with n % 10, so
  // the tone must yield at least 50 frames.
  static const std::vector<std::string> parts = [] {
    const auto frames = split_adts(ffmpeg_adts(2.0));
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 5 <= frames.size(); i += 5) {
      out.emplace_back();
      for (std::size_t k = i; k < i + 5; ++k) out.back() += frames[k];
    }
    return out;
  }();
  return parts;
}

// Wraps one part in a packed-audio segment whose ID3 title carries the segment number, so the
// titles a test sees show which segments played. For example, segment 103 uses part 3 and is
// titled "Song 103".
std::string packed_segment(int n) {
  return packed_audio_segment("Band", "Song " + std::to_string(n), adts_parts()[n % 10]);
}

// Builds a transport-stream segment: one ID3 PES, then each ADTS frame of part n % 10 as audio,
// all at timestamp 0.
std::string ts_segment(int n) {
  TsSegmentWriter writer;
  // The title is "Song" for every n, so repeated titles show that play reports a title per segment
  // and not only when it changes.
  writer.id3(id3_tag(3, {{"TPE1", text_body(0, "Band")}, {"TIT2", text_body(0, "Song")}}), 0);
  for (const auto& frame : split_adts(adts_parts()[n % 10])) writer.audio(frame, 0);
  return writer.bytes();
}

// A media playlist of `count` segments "seg<N>.aac" from `sequence` on.
std::string media(std::uint64_t sequence, int count, bool ended, double target = 1) {
  // std::to_string on a double writes six decimals, so a target of 0.4 appears as "0.400000". The
  // parser has to read this as a fractional target.
  std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:" + std::to_string(target) +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(sequence) + "\n";
  // Segments are named after their own sequence numbers. For example, media(104, 2, ...) lists
  // seg104.aac and seg105.aac.
  for (int i = 0; i < count; ++i)
    text += "#EXTINF:0.1,\nseg" + std::to_string(sequence + i) + ".aac\n";
  // Without ENDLIST the playlist is live, and play keeps reloading it.
  if (ended) text += "#EXT-X-ENDLIST\n";
  return text;
}

// hls::play on a thread of its own, as the stream thread runs it.
class Session {
 public:
  // The thread lambda captures this, so all members must outlive it. The destructor joins before
  // they are destroyed.
  explicit Session(std::string url) {
    player_ = std::thread([this, url = std::move(url)] {
      // The title callback runs on the player thread, so it appends under the same mutex that
      // titles() takes.
      auto result = play(url, pcm_.sink(), [this](std::string title) {
        std::lock_guard lock(mutex_);
        titles_.push_back(std::move(title));
      });
      // Both the result and the end time are set under the lock before the notification, so a
      // woken wait() always sees result_ filled.
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
      ended_at_ = Clock::now();
      done_.notify_all();
    });
  }
  // Stop comes before the join. A live playlist never ends on its own, and without the stop the
  // join would block.
  ~Session() {
    stop();
    player_.join();
  }

  // Sets the collector's stop flag. In the stop test, play returns an error of kind Stopped after
  // this call.
  void stop() { pcm_.stop()->store(true); }

  // The result of the play, once it ended within `timeout`.
  std::optional<Result<void>> wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate covers a result stored before wait() begins and guards against spurious
    // wakeups. On timeout this returns nullopt; otherwise it returns a copy of the result.
    if (!done_.wait_for(lock, timeout, [&] { return result_.has_value(); })) return std::nullopt;
    return result_;
  }
  Clock::time_point ended_at() {
    std::lock_guard lock(mutex_);
    return ended_at_;
  }
  std::vector<std::string> titles() {
    std::lock_guard lock(mutex_);
    return titles_;
  }
  // Decoded frames so far; only once the play has ended.
  std::size_t frames() { return pcm_.take().frames(); }

 private:
  // Supplies the sink play writes PCM into and the stop flag play watches.
  test_support::PcmCollector pcm_;
  std::mutex mutex_;
  std::condition_variable done_;
  // Empty until play returns. wait() keys on this.
  std::optional<Result<void>> result_;
  // Read on the test thread through ended_at() to measure how soon play ended after a stop.
  Clock::time_point ended_at_;
  std::vector<std::string> titles_;
  std::thread player_;
};

class HlsPlay : public ::testing::Test {
 protected:
  // The HTTP library is initialised before any Session issues a request.
  void SetUp() override { http::global_init(); }

  // Serves "seg<N>.aac" for every N in [first, last].
  void serve_segments(std::uint64_t first, std::uint64_t last, const std::string& prefix = "/") {
    // The range is inclusive, and each path is served under the prefix, for example
    // "/cdn/seg0.aac".
    for (std::uint64_t n = first; n <= last; ++n) {
      server.route(
          prefix + "seg" + std::to_string(n) + ".aac",
          Reply::ok(packed_segment(static_cast<int>(n))).header("Content-Type", "audio/aac"));
    }
  }
  // Serves the playlist at `path` as `texts`, one per load, the last one from then on; each
  // load's time is recorded.
  void serve_loads(const std::string& path, std::vector<std::string> texts) {
    // Runs once per request and may run on a server thread, hence the lock around loads_.
    server.route(path, [this, texts = std::move(texts)](const Request&) {
      std::lock_guard lock(mutex_);
      loads_.push_back(Clock::now());
      // Load k gets text k, and every load past the end gets the last text. With four texts, the
      // sixth load gets index min(6, 4) - 1 = 3. The push above makes loads_ non-empty, so the
      // index never underflows.
      const std::string& text = texts[std::min(loads_.size(), texts.size()) - 1];
      return Reply::ok(text).header("Content-Type", "application/vnd.apple.mpegurl");
    });
  }
  std::vector<Clock::time_point> loads() {
    std::lock_guard lock(mutex_);
    return loads_;
  }
  // Polls every 10 ms until enough loads are recorded or the deadline passes.
  bool wait_for_loads(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (loads().size() >= count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The segment paths asked for, in order.
  std::vector<std::string> segments_fetched(const std::string& extension = ".aac") const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      if (r.path().ends_with(extension)) out.push_back(r.path());
    }
    return out;
  }

  HttpServer server;
  std::mutex mutex_;
  std::vector<Clock::time_point> loads_;
};

// Paths in the same form segments_fetched() returns, inclusive at both ends.
std::vector<std::string> seg_paths(std::uint64_t first, std::uint64_t last) {
  std::vector<std::string> out;
  for (std::uint64_t n = first; n <= last; ++n) out.push_back("/seg" + std::to_string(n) + ".aac");
  return out;
}

TEST_F(HlsPlay, AFinishedPlaylistPlaysItsLastThreeSegmentsAndEnds) {
  serve_segments(100, 105);
  serve_loads("/index.m3u8", {media(100, 6, true)});
  // The playlist holds 100 to 105 and has ENDLIST, so play starts three segments before the end
  // and then finishes.
  Session session(server.url("/index.m3u8"));
  const auto result = session.wait(20s);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << result->error().full();
  EXPECT_EQ(segments_fetched(), seg_paths(103, 105));
  // Titles are built as artist, an em dash, then the title, one per segment played.
  EXPECT_EQ(session.titles(),
            (std::vector<std::string>{"Band — Song 103", "Band — Song 104", "Band — Song 105"}));
  EXPECT_GE(session.frames(), 3u * 5 * 1024 - 2048);  // 5 frames of 1024 each, less the delay
}

// A packed segment of several MiB goes to the decoder in one piece; every frame comes out.
TEST_F(HlsPlay, AMultiMebibytePackedSegmentDecodesWhole) {
  const std::vector<std::string> frames = split_adts(ffmpeg_adts(10.0));
  std::string audio;
  std::size_t count = 0;
  // Whole copies of the frame list are added until the audio reaches 4 MiB, and count keeps the
  // frame total in step. The check below then expects exactly count × 1024 samples, with no delay
  // allowance.
  while (audio.size() < 4 * 1048576) {
    for (const auto& frame : frames) audio += frame;
    count += frames.size();
  }
  server.route("/big.aac", Reply::ok(packed_audio_segment("Band", "Long Song", audio))
                               .header("Content-Type", "audio/aac"));
  // A single 300-second segment with no media-sequence tag, followed by ENDLIST. The whole file is
  // fetched and decoded as one piece.
  serve_loads("/live.m3u8", {"#EXTM3U\n#EXT-X-TARGETDURATION:300\n#EXTINF:300,\nbig.aac\n"
                             "#EXT-X-ENDLIST\n"});
  Session session(server.url("/live.m3u8"));
  auto result = session.wait(60s);
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << result->error().full();
  EXPECT_EQ(session.frames(), count * 1024);
  EXPECT_EQ(session.titles(), std::vector<std::string>{"Band \u2014 Long Song"});
}

TEST_F(HlsPlay, AShortPlaylistPlaysFromItsFirstSegment) {
  serve_segments(0, 1);
  // Two segments are fewer than three, so play starts at the first segment instead of three before
  // the end.
  serve_loads("/index.m3u8", {media(0, 2, true)});
  Session session(server.url("/index.m3u8"));
  ASSERT_TRUE(session.wait(20s));
  EXPECT_EQ(segments_fetched(), seg_paths(0, 1));
}

TEST_F(HlsPlay, ReloadsContinueAtTheNextSegmentOrRestartWhenTheNumberingStartsAgain) {
  serve_segments(100, 109);
  serve_segments(140, 149);
  // Four loads with a 0.4 target, so reloads run at the 500 ms floor of reload_interval. The last
  // text has ENDLIST, and later loads keep getting it, so play ends after the fourth load.
  serve_loads("/live.m3u8", {media(100, 6, false, 0.4), media(104, 6, false, 0.4),
                             media(140, 10, false, 0.4), media(104, 6, true, 0.4)});
  Session session(server.url("/live.m3u8"));
  const auto result = session.wait(20s);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << result->error().full();
  // Loads: 100-105 plays 103-105; 104-109 plays 106-109; 140-149 (next 110, so the playlist
  // moved on) plays 140-149; 104-109 with next 150, more than 30 beyond its end, restarts at 107.
  std::vector<std::string> expected = seg_paths(103, 109);
  for (const auto& p : seg_paths(140, 149)) expected.push_back(p);
  for (const auto& p : seg_paths(107, 109)) expected.push_back(p);
  EXPECT_EQ(segments_fetched(), expected);
}

// Each parameter pairs a target duration with the reload gap in milliseconds that play is expected
// to keep.
class HlsReload : public HlsPlay, public ::testing::WithParamInterface<std::pair<double, int>> {};

TEST_P(HlsReload, EveryHalfTargetDurationWithinLimits) {
  const auto [target, interval_ms] = GetParam();
  const auto interval = std::chrono::milliseconds(interval_ms);
  // A 10-second gap allows only two loads, giving one measured gap, which keeps the test's run
  // time bounded.
  const std::size_t loads_wanted = interval_ms > 5000 ? 2 : 3;
  serve_segments(0, 0);
  serve_loads("/live.m3u8", {media(0, 1, false, target)});
  Session session(server.url("/live.m3u8"));
  // The timeout allows one interval per load plus 5 s of slack.
  ASSERT_TRUE(wait_for_loads(loads_wanted, interval * loads_wanted + 5s));
  session.stop();
  const auto times = loads();
  for (std::size_t i = 1; i < loads_wanted; ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
    // The gap may be 20 ms short, for timer granularity, and up to 300 ms long, for fetching and
    // scheduling.
    EXPECT_GE(gap, interval - 20ms) << "load " << i;
    EXPECT_LE(gap, interval + 300ms) << "load " << i;
  }
}

// The values match reload_interval: 10 gives half, 5000 ms; 0.4 gives the 500 ms floor; 60 gives
// the 10000 ms ceiling.
INSTANTIATE_TEST_SUITE_P(TargetDurations, HlsReload,
                         ::testing::Values(std::pair{10.0, 5000}, std::pair{0.4, 500},
                                           std::pair{60.0, 10000}));

TEST_F(HlsPlay, AStopDuringTheReloadWaitEndsItPromptly) {
  serve_segments(0, 0);
  // A target of 30 gives a reload wait far longer than the test's timing bounds, so only the stop
  // can end play promptly.
  serve_loads("/live.m3u8", {media(0, 1, false, 30)});
  Session session(server.url("/live.m3u8"));
  // Two requests means the playlist and seg0 have been fetched. The 500 ms sleep then puts play
  // inside its reload wait.
  ASSERT_TRUE(server.wait_for_requests(2, 10s));
  std::this_thread::sleep_for(500ms);
  const auto stopped_at = Clock::now();
  session.stop();
  const auto result = session.wait(2s);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind(), Error::Kind::Stopped);
  // ended_at is stamped on the player thread when play returned, so this measures how fast the
  // stop took effect.
  EXPECT_LT(session.ended_at() - stopped_at, 200ms);
  // A single load shows the stop cut the wait short without reloading.
  EXPECT_EQ(loads().size(), 1u);
}

TEST_F(HlsPlay, TransportStreamSegmentsReportTheirId3TitleEachTime) {
  // No media-sequence tag here, and .ts segment names, so play has to find the audio inside
  // transport streams.
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int n = 0; n < 3; ++n) {
    server.route("/ts" + std::to_string(n) + ".ts",
                 Reply::ok(ts_segment(n)).header("Content-Type", "video/mp2t"));
    playlist += "#EXTINF:0.1,\nts" + std::to_string(n) + ".ts\n";
  }
  serve_loads("/index.m3u8", {playlist + "#EXT-X-ENDLIST\n"});
  Session session(server.url("/index.m3u8"));
  const auto result = session.wait(20s);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << result->error().full();
  // All three segments carry the same title, and it is expected once per segment.
  EXPECT_EQ(session.titles(), std::vector<std::string>(3, "Band — Song"));
  EXPECT_GE(session.frames(), 3u * 5 * 1024 - 2048);  // 5 frames of 1024 each, less the delay
}

TEST_F(HlsPlay, ARedirectedPlaylistResolvesAndReloadsWhereItWasAnswered) {
  // Only the entry path redirects. Segments and reloads must use /cdn/, where the playlist was
  // actually answered.
  server.route("/station.m3u8", Reply::redirect("/cdn/live.m3u8"));
  serve_segments(0, 2, "/cdn/");
  serve_loads("/cdn/live.m3u8", {media(0, 2, false, 0.4), media(0, 3, true, 0.4)});
  Session session(server.url("/station.m3u8"));
  const auto result = session.wait(20s);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << result->error().full();
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path());
  // The first load lists seg0 and seg1. The reload lists three segments with ENDLIST, so only seg2
  // is new. The reload goes straight to /cdn/live.m3u8, not back through the redirect.
  EXPECT_EQ(paths, (std::vector<std::string>{"/station.m3u8", "/cdn/live.m3u8", "/cdn/seg0.aac",
                                             "/cdn/seg1.aac", "/cdn/live.m3u8", "/cdn/seg2.aac"}));
}

TEST_F(HlsPlay, FailuresEndThePlay) {
  struct Case {
    const char* name;
    std::string playlist;
    std::string message;
  };
  // 1,100,000 zero bytes labelled as AAC. play must reject this content.
  server.route("/junk.aac",
               Reply::ok(std::string(1'100'000, '\0')).header("Content-Type", "audio/aac"));
  // Each case is a one-entry ended playlist whose segment fails in its own way: a 404, non-AAC
  // bytes, or a URI with a port out of range.
  const std::vector<Case> cases = {
      {"missing-segment", "#EXTM3U\nmissing.ts\n#EXT-X-ENDLIST\n", "loading segment"},
      {"not-aac", "#EXTM3U\njunk.aac\n#EXT-X-ENDLIST\n", "the stream isn't AAC audio"},
      {"bad-segment-uri", "#EXTM3U\nhttp://h:99999999/x.ts\n#EXT-X-ENDLIST\n", ""},
  };
  for (const auto& c : cases) {
    serve_loads("/" + std::string(c.name) + ".m3u8", {c.playlist});
    Session session(server.url("/" + std::string(c.name) + ".m3u8"));
    const auto result = session.wait(20s);
    ASSERT_TRUE(result) << c.name;
    ASSERT_FALSE(*result) << c.name;
    // An empty message means only the failure itself is checked.
    if (!c.message.empty()) {
      EXPECT_EQ(result->error().message(), c.message) << c.name;
    }
  }
  // A URL that can't be parsed must still end the play with an error within 5 s.
  Session bad_url("not a url");
  const auto result = bad_url.wait(5s);
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

}  // namespace
}  // namespace halcyra::audio::hls
