// `halcyra --play` on HLS stations: ffmpeg's own HLS, live and finished, and segments with
// ID3 titles, served by the scriptable server, playing into a private null sink.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "audio/hls/playlist.h"
#include "support/audio_server.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/private_network.h"
#include "support/process.h"
#include "support/tone_media.h"
#include "support/ts_writer.h"

namespace halcyra {
namespace {

using test_support::describe;
using namespace std::chrono_literals;
using namespace test_support;

// The content type the server sends for playlists that should be recognised as HLS.
constexpr const char* MPEGURL = "application/vnd.apple.mpegurl";

// Runs the program's play mode on url for the given seconds, with the sink's environment, and
// gives up after 40 s.
ProcessResult play(const AudioSink& sink, const std::string& url, const std::string& seconds) {
  return run_process({HALCYRA_BINARY, "--play", url, seconds}, {sink.env()}, 40s);
}

bool has_line_starting(const ProcessResult& run, std::string_view prefix) {
  return std::ranges::any_of(run.lines, [&](const auto& l) { return l.text.starts_with(prefix); });
}

// Only requests for .ts segments are kept, so playlist reloads do not count.
std::vector<std::string> segment_paths(const HttpServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.requests())
    if (r.path().ends_with(".ts")) out.push_back(r.path());
  return out;
}

// A station whose name server never answers: the run ends on time, the lookup left behind.
TEST(PlayModeExit, TheRunEndsWithinASecondOfItsTimeWhileTheNameLookupHangs) {
  // The test needs its own network namespace for the silent name server and the overlaid resolver
  // file, and it is skipped where that is refused.
  if (auto refused = enter_private_network()) GTEST_SKIP() << *refused;
  SilentNameServer name_server;
  // With a 30 s timeout and two attempts, the lookup would hang for up to a minute, far past the 2
  // s run.
  overlay_file("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n");
  AudioSink sink;
  for (const char* url :
       {"http://station.halcyra.test/live", "http://station.halcyra.test/a.m3u8"}) {
    SCOPED_TRACE(url);
    const ProcessResult run = play(sink, url, "2");
    ASSERT_EQ(run.exit_status, 0) << describe(run);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().text, "playing: false") << describe(run);
    // The process must exit within a second of printing its last line, whether the address is a
    // plain stream or a playlist.
    EXPECT_LT(run.took - run.lines.back().at, 1s) << describe(run);
  }
}

TEST(HlsPlayMode, ALiveFfmpegStreamPlays) {
  TempDir dir;
  LiveHls live(dir.path());
  HttpServer server;
  serve_files(server, dir.path(), LiveHls::names(120));
  // The server is started before the live writer has produced anything, and playback waits until
  // three segments exist.
  ASSERT_TRUE(live.wait_for_segments(3, 20000));
  AudioSink sink;
  const ProcessResult run = play(sink, server.url("/live.m3u8"), "8");
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_TRUE(has_line_starting(run, "audio after ")) << describe(run);
  EXPECT_FALSE(has_line_starting(run, "failed: ")) << describe(run);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back().text, "playing: true") << describe(run);
  // The reloads brought segments that were not in the playlist at the start.
  EXPECT_GT(segment_paths(server).size(), 5u) << describe(run);
}

// A finished playlist, one that ends with ENDLIST, starts three segments from its end rather than
// at its start.
TEST(HlsPlayMode, AFinishedPlaylistPlaysItsLastThreeSegmentsAndEndsAfterThem) {
  TempDir dir;
  ffmpeg_finished_hls(dir.path(), 8, 1);
  const auto playlist = audio::hls::MediaPlaylist::parse(read_file(dir.path() / "index.m3u8"));
  ASSERT_GT(playlist.segments.size(), 3u);
  // The paths of the last three segments, read from the playlist that ffmpeg wrote, become the
  // only segment requests expected.
  const std::vector<std::string> last_three(playlist.segments.end() - 3, playlist.segments.end());
  HttpServer server;
  serve_files(server, dir.path(), file_names(dir.path()));
  AudioSink sink;
  const ProcessResult run = play(sink, server.url("/index.m3u8"), "20");
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  // Exactly two lines: when audio first arrived, and the end.
  ASSERT_EQ(run.lines.size(), 2u) << describe(run);
  EXPECT_TRUE(run.lines[0].text.starts_with("audio after ")) << describe(run);
  EXPECT_EQ(run.lines[1].text, "ended");
  // ffmpeg's last segment is shorter than the others: three segments are more than two
  // seconds, and the end is told once the device holds the last samples, up to its 0.15 s
  // buffer before they are heard.
  EXPECT_GT(run.lines[1].at - run.lines[0].at, 1850ms) << describe(run);
  std::vector<std::string> expected;
  for (const auto& name : last_three) expected.push_back("/" + name);
  EXPECT_EQ(segment_paths(server), expected);
}

// Three TS segments of the writer, each with a timed-ID3 title, as a finished playlist.
void serve_titled_stream(HttpServer& server, const std::string& playlist_path,
                         const std::string& content_type) {
  // The AAC frames are shared out evenly over the three segments. Integer division drops up to two
  // leftover frames.
  const auto frames = split_adts(ffmpeg_tone(tone_format::AAC_LC, {3.0}));
  const std::string tag = id3_tag(
      3, {{"TPE1", text_body(0, "Band")}, {"TIT2", utf16_body(1, u"Song", Bom::LittleEndian)}});
  // A target duration of 1 second matches the 1.0 s EXTINF of each segment.
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  const std::size_t per_segment = frames.size() / 3;
  for (std::size_t n = 0; n < 3; ++n) {
    TsSegmentWriter writer;
    // Segment n's tag is stamped at n seconds on the 90 kHz clock, ahead of its audio.
    writer.id3(tag, n * 90000);
    for (std::size_t i = n * per_segment; i < (n + 1) * per_segment; ++i) {
      writer.audio(frames[i], i * 2090);
    }
    server.route("/t" + std::to_string(n) + ".ts",
                 Reply::ok(writer.bytes()).header("Content-Type", "video/mp2t"));
    playlist += "#EXTINF:1.0,\nt" + std::to_string(n) + ".ts\n";
  }
  server.route(playlist_path,
               Reply::ok(playlist + "#EXT-X-ENDLIST\n").header("Content-Type", content_type));
}

// Both runs play at the same time into one sink. /station has no playlist extension, so it can
// only be taken for HLS by its content type.
TEST(HlsPlayMode, TitlesFromId3AndPlaylistsByContentType) {
  HttpServer server;
  serve_titled_stream(server, "/titled.m3u8", MPEGURL);
  serve_titled_stream(server, "/station", MPEGURL);
  AudioSink sink;
  auto by_address =
      std::async(std::launch::async, [&] { return play(sink, server.url("/titled.m3u8"), "15"); });
  auto by_type =
      std::async(std::launch::async, [&] { return play(sink, server.url("/station"), "15"); });
  for (auto* future : {&by_address, &by_type}) {
    const ProcessResult run = future->get();
    EXPECT_EQ(run.exit_status, 0) << describe(run);
    // Five lines: one title per segment (three), the audio line and the end. The title is printed
    // before audio arrives.
    ASSERT_EQ(run.lines.size(), 5u) << describe(run);
    EXPECT_EQ(run.lines[0].text, "title: Band — Song") << describe(run);
    EXPECT_TRUE(has_line_starting(run, "audio after ")) << describe(run);
    EXPECT_EQ(std::ranges::count(run.texts(), std::string("title: Band — Song")), 3)
        << describe(run);
    EXPECT_EQ(run.lines.back().text, "ended") << describe(run);
  }
}

// Each failure is one capitalised sentence after "failed: ", and the process still exits with
// status 0.
TEST(HlsPlayMode, FailuresAreSentences) {
  HttpServer server;
  // "audio/x-mpegURL" differs in case from the type that is recognised, so this playlist is
  // treated as audio and refused as an unsupported format.
  serve_titled_stream(server, "/mixed-case", "audio/x-mpegURL");
  server.route("/missing-segment.m3u8",
               Reply::ok("#EXTM3U\ngone.ts\n").header("Content-Type", MPEGURL));
  // 1048577 bytes is one more than the limit named in the expected message.
  server.route("/huge.m3u8",
               Reply::ok(std::string(1'048'577, '#')).header("Content-Type", MPEGURL));
  server.route("/empty-master.m3u8",
               Reply::ok("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n# nothing\n")
                   .header("Content-Type", MPEGURL));
  // Five masters that each point at the next. m6 has no route, but following the chain stops at
  // the fifth master before m6 is reached.
  for (int i = 1; i <= 5; ++i) {
    server.route("/m" + std::to_string(i) + ".m3u8",
                 Reply::ok("#EXT-X-STREAM-INF:BANDWIDTH=1\nm" + std::to_string(i + 1) + ".m3u8\n")
                     .header("Content-Type", MPEGURL));
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/mixed-case", "failed: Unsupported stream format."},
      {"/missing-segment.m3u8", "failed: Loading segment."},
      {"/huge.m3u8", "failed: The playlist is larger than 1048576 bytes."},
      {"/empty-master.m3u8", "failed: Empty master playlist."},
      {"/m1.m3u8", "failed: Too many nested playlists."},
  };
  AudioSink sink;
  std::vector<std::future<ProcessResult>> runs;
  // The runs are started concurrently. The url is captured by value because the lambda runs on
  // another thread.
  for (const auto& c : cases) {
    runs.push_back(std::async(std::launch::async,
                              [&, url = server.url(c.first)] { return play(sink, url, "10"); }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ProcessResult run = runs[i].get();
    EXPECT_EQ(run.exit_status, 0) << cases[i].first << "\n" << describe(run);
    EXPECT_EQ(run.texts(), std::vector<std::string>{cases[i].second}) << cases[i].first << "\n"
                                                                      << describe(run);
  }
  // The playlist sent as "audio/x-mpegURL" was taken for audio: none of its segments was
  // asked for.
  EXPECT_EQ(segment_paths(server), std::vector<std::string>{"/gone.ts"});
}

}  // namespace
}  // namespace halcyra
