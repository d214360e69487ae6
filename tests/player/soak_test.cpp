// The player model with the real engine against a local Icecast and the scriptable server:
// a thousand quick station changes, some to streams that fail, stall or end, then a minute of
// steady play. Threads and open descriptors must come back to where they were, and no
// session may play on after its stop. Resident memory is printed as a figure only.

#include <dirent.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "http/http.h"
#include "support/http_server.h"
#include "support/icecast.h"
#include "support/player_rig.h"
#include "support/tone_media.h"

namespace halcyra::player {
namespace {

using namespace std::chrono_literals;
using test_support::Reply;

std::size_t entries_in(const char* folder) {
  std::size_t count = 0;
  DIR* dir = ::opendir(folder);
  if (!dir) return 0;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count;
}

struct Usage {
  std::size_t threads;
  std::size_t stream_threads;  // "halcyra-stream": one per session until it ends
  std::size_t fds;
  std::size_t rss_kib;
};

// The names of the live threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string name;
    std::ifstream(fmt::format("/proc/self/task/{}/comm", entry->d_name)) >> name;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

Usage usage() {
  std::size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  // One descriptor is the folder listing itself.
  const auto names = thread_names();
  return {names.size(), static_cast<std::size_t>(std::ranges::count(names, "halcyra-stream")),
          entries_in("/proc/self/fd") - 1,
          resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024};
}

void print(std::string_view when, const Usage& u) {
  fmt::print("soak {}: {} threads ({} of sessions), {} open descriptors, {} KiB resident\n", when,
             u.threads, u.stream_threads, u.fds, u.rss_kib);
}

// The streaming client keeps at most 8 idle transfer engines for the process, each with a
// wake-up socket pair; a warm-up need not fill that pool.
constexpr std::size_t POOL_FDS = 2 * 8;

// Waits until no session's thread is left and there are at most `fds` descriptors (stream
// threads end within a read time-out of their stop); the last reading either way.
Usage settle(std::size_t fds, gui::TestApp& app) {
  Usage now = usage();
  for (auto until = std::chrono::steady_clock::now() + 40s;
       std::chrono::steady_clock::now() < until; now = usage()) {
    if (now.stream_threads == 0 && now.fds <= fds) break;
    app.run_until_parked();
    std::this_thread::sleep_for(200ms);
  }
  return now;
}

TEST(PlayerSoak, AThousandStationChangesThenAMinuteOfPlayLeaveNothingBehind) {
  http::global_init();
  test_support::Icecast icecast(
      {test_support::IcecastMount::tone("/mp3", "audio/mpeg", test_support::tone_format::MP3),
       test_support::IcecastMount::tone("/aac", "audio/aac", test_support::tone_format::AAC_LC)});
  test_support::HttpServer server;
  server.route("/fail", Reply::status(503));
  server.route("/stall", Reply::ok("").header("Content-Type", "audio/mpeg").stall());
  server.route(
      "/end", Reply::ok(test_support::ffmpeg_tone(test_support::tone_format::MP3, {.seconds = 0.3}))
                  .header("Content-Type", "audio/mpeg"));
  // Stations hold their address as a view: the texts live here.
  const std::vector<std::string> urls = {icecast.url("/mp3"), icecast.url("/aac"),
                                         server.url("/fail"), server.url("/stall"),
                                         server.url("/end")};
  const std::vector<station::Station> stations = {
      {"Icecast MP3", "DE", urls[0], std::nullopt}, {"Icecast AAC", "DE", urls[1], std::nullopt},
      {"Failing", "DE", urls[2], std::nullopt},     {"Stalling", "DE", urls[3], std::nullopt},
      {"Ending", "DE", urls[4], std::nullopt},
  };

  test_support::Rig rig;
  settings::Settings saved = settings::Settings::defaults();
  rig.app.cx().set_global(saved);
  auto player =
      RadioPlayer::create(rig.app.cx(), false, {Backends::program().engine, rig.bridge_factory});
  auto with_player = [&](auto fn) {
    player.update(rig.app.cx(), fn);
    rig.app.run_ready();
  };
  std::vector<std::shared_ptr<audio::source::Status>> stopped;
  auto change_to = [&](const station::Station& station) {
    with_player([&](RadioPlayer& p, gui::Context<RadioPlayer>& cx) {
      if (p.stream()) stopped.push_back(p.stream());
      p.stop(cx);
      p.play(station, cx);
    });
  };

  const Usage before = usage();
  print("before the warm-up", before);
  // Quick changes first, so that the output device, the HTTP clients' pools of idle
  // handles (bounded, kept for the process) and the libraries' own threads exist before
  // counting.
  for (int i = 0; i < 40; ++i) change_to(stations[i % stations.size()]);
  with_player([&](RadioPlayer& p, gui::Context<RadioPlayer>& cx) { p.stop(cx); });
  stopped.clear();
  const Usage start = settle(before.fds + POOL_FDS, rig.app);
  print("start", start);

  for (int i = 0; i < 1000; ++i) {
    change_to(stations[(i * 7 + i / 5) % stations.size()]);
    if (i % 50 == 0) std::this_thread::sleep_for(200ms);  // now and then long enough to play
  }
  with_player([&](RadioPlayer& p, gui::Context<RadioPlayer>& cx) {
    if (p.stream()) stopped.push_back(p.stream());
    p.stop(cx);
  });
  const Usage after_changes = settle(start.fds, rig.app);
  print("after the changes", after_changes);
  for (const auto& status : stopped) EXPECT_FALSE(status->active.load()) << "plays after its stop";

  change_to(stations[0]);
  for (auto until = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < until;) {
    rig.app.advance(250ms);
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_TRUE(player.read(rig.app.cx()).is_playing())
      << player.read(rig.app.cx()).error().value_or("no error");
  EXPECT_FALSE(player.read(rig.app.cx()).buffering()) << "the minute of play played";
  with_player([&](RadioPlayer& p, gui::Context<RadioPlayer>& cx) { p.stop(cx); });
  const Usage end = settle(start.fds, rig.app);
  print("end", end);
  fmt::print("soak figure: resident memory grew by {} KiB over the run\n",
             static_cast<long long>(end.rss_kib) - static_cast<long long>(start.rss_kib));

  // Other threads (the background executor's pool, the sound server's client) are the
  // process's own and stay; every session's thread must have ended.
  EXPECT_EQ(start.stream_threads, 0u);
  EXPECT_EQ(after_changes.stream_threads, 0u);
  EXPECT_EQ(end.stream_threads, 0u);
  EXPECT_LE(after_changes.fds, start.fds + POOL_FDS);
  EXPECT_LE(end.fds, after_changes.fds) << "the minute of play keeps none open";
}

}  // namespace
}  // namespace halcyra::player
