// The monitor with the program's prober against real peers: a local Icecast mount fed by
// ffmpeg, and an HLS stream whose segment carries its title in ID3.

#include <gtest/gtest.h>

#include "audio/title.h"
#include "gui/testing/app/test_app.h"
#include "http/http.h"
#include "monitor/monitor.h"
#include "support/http_server.h"
#include "support/icecast.h"
#include "support/tone_media.h"
#include "support/ts_writer.h"

namespace halcyra::monitor {
namespace {

using namespace std::chrono_literals;
using test_support::Reply;

// One byte every two seconds: each read is well within the client's read time-out.
Reply trickle() {
  return Reply::trickle("x", 2s);
}

TEST(StationMonitorProbe, ReadsTheTitlesOfAnIcecastMountAndAnHlsStream) {
  http::global_init();
  auto mount =
      test_support::IcecastMount::tone("/live.mp3", "audio/mpeg", test_support::tone_format::MP3);
  mount.first_title = "Icy Artist - Song";
  test_support::Icecast icecast({mount});

  test_support::HttpServer hls;
  hls.route("/segment.aac",
            Reply::ok(test_support::packed_audio_segment("HLS Band", "Segment Song",
                                                         test_support::ffmpeg_adts(0.5)))
                .header("Content-Type", "audio/aac"));
  hls.route("/live.m3u8", Reply::ok("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nsegment.aac\n")
                              .header("Content-Type", "application/vnd.apple.mpegurl"));

  const std::string icy_url = icecast.url("/live.mp3");
  const std::string hls_url = hls.url("/live.m3u8");
  const station::Station icy{"Local Icecast", "DE", icy_url, std::nullopt};
  const station::Station live{"Local HLS", "DE", hls_url, std::nullopt};

  TitleCache cache;
  gui::TestApp app;
  auto monitor = StationMonitor::create(app.cx(), probe_title, cache);
  monitor.update(app.cx(), [&](StationMonitor& m, gui::Context<StationMonitor>&) {
    m.visible = {&icy, &live};
  });
  app.run_until_parked();
  const StationMonitor& m = monitor.read(app.cx());
  EXPECT_EQ(m.now_playing(icy), "Icy Artist - Song");
  EXPECT_EQ(m.now_playing(live), "HLS Band \u2014 Segment Song");
}

TEST(StationMonitorProbe, ATricklingStationIsGivenUpWithinTheDeadlineAndNotProbedTwiceMeanwhile) {
  http::global_init();
  test_support::HttpServer server;
  server.route("/icy", trickle().status_line("ICY 200 OK").header("icy-metaint", "16000"));
  server.route("/live.m3u8", trickle().header("Content-Type", "application/vnd.apple.mpegurl"));
  const std::string icy_url = server.url("/icy");
  const std::string hls_url = server.url("/live.m3u8");
  const station::Station icy{"Trickling Icecast", "DE", icy_url, std::nullopt};
  const station::Station live{"Trickling HLS", "DE", hls_url, std::nullopt};

  TitleCache cache;
  gui::TestApp app;
  auto monitor = StationMonitor::create(app.cx(), probe_title, cache);
  const auto start = std::chrono::steady_clock::now();
  monitor.update(app.cx(), [&](StationMonitor& m, gui::Context<StationMonitor>&) {
    m.visible = {&icy, &live};
  });
  app.run_ready();
  ASSERT_TRUE(server.wait_for_requests(2, 5s));
  // Both are due again on the monitor's clock while their first probes still run (the clock
  // moves without waiting for them).
  app.clock().advance(31s);
  app.run_ready();
  EXPECT_EQ(server.requests().size(), 2u);

  app.run_until_parked();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, audio::PROBE_DEADLINE + 3s);
  const StationMonitor& m = monitor.read(app.cx());
  EXPECT_FALSE(m.is_loading(icy));
  EXPECT_FALSE(m.is_loading(live));
  EXPECT_EQ(m.now_playing(icy), std::nullopt);
  EXPECT_EQ(m.now_playing(live), std::nullopt);
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace halcyra::monitor
