/*
 * Checks the song lookup against a local HTTP test server: the request it sends, which track fills
 * the result, and the answer it gives when the search fails. It also covers the process-wide
 * cache, which is emptied as a whole at a thousand entries, the client's whole-request time limit,
 * and stopping a lookup through a stop token. The last test checks that only one request runs at a
 * time and that a flood of waiting titles keeps just the newest one. Because every test shares the
 * one cache, each raw title gets a number from unique_title so no test can be answered by another
 * test's entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "http/http.h"
#include "song_info/song_info.h"
#include "support/http_server.h"

namespace halcyra::song_info {
namespace {

using test_support::HttpServer;
using test_support::Reply;

// Raw titles are unique per test: the lookup cache is process-wide.
std::string unique_title(std::string_view base) {
  // The counter is static and is never reset, so the numbers keep rising across all tests in the
  // process: two calls give "Song 1", then "Song 2".
  static std::atomic<int> counter = 0;
  return std::string(base) + " " + std::to_string(++counter);
}

TEST(Lookup, SendsTheSearchAndFillsTheChosenTrack) {
  HttpServer server;
  // The first result names another artist, so it is passed over. Of the two "Nina Blue" tracks,
  // the one dated 2003 is earlier than 2010 and is the one expected to fill the fields.
  server.route("/search", Reply::ok(R"({"results":[
      {"artistName":"Other","collectionName":"X","releaseDate":"1990-01-01T00:00:00Z"},
      {"artistName":"Nina Blue","collectionName":"Late","releaseDate":"2003-04-01T00:00:00Z",
       "artworkUrl100":"https://img.test/a/100x100bb.jpg"},
      {"artistName":"Nina Blue","collectionName":"Later","releaseDate":"2010-01-01T00:00:00Z"}]})"));
  const std::string raw = "Nina Blue - " + unique_title("Night Train");
  SongInfo song = lookup(raw, server.origin());
  EXPECT_EQ(song.artist, "Nina Blue");
  EXPECT_EQ(song.album, "Late");
  EXPECT_EQ(song.year, "2003");
  // The 100x100bb size marker in the chosen track's artwork address is expected to come back as
  // 600x600bb.
  EXPECT_EQ(song.artwork_url, "https://img.test/a/600x600bb.jpg");
  EXPECT_EQ(song.title, SongInfo::parsed(raw).title);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only spaces are turned into '+', so this expected target holds only while the search text
  // needs no other escaping.
  std::string expected_term = song.search_text();
  for (char& c : expected_term)
    if (c == ' ') c = '+';
  EXPECT_EQ(requests[0].target, "/search?term=" + expected_term + "&entity=song&limit=10");
  EXPECT_EQ(requests[0].header("User-Agent"), http::USER_AGENT);

  // The same raw title asked again must give an equal result, and the server's request count must
  // stay at one.
  EXPECT_EQ(lookup(raw, server.origin()), song);
  EXPECT_EQ(server.requests().size(), 1u) << "a second lookup is answered from the cache";
}

TEST(Lookup, TakesTheArtistFromTheTrackWhenTheTitleHasNone) {
  HttpServer server;
  // The raw title has no " - ", so parsing gives no artist and the artist is taken from the track.
  // A null releaseDate leaves the year empty.
  server.route("/search", Reply::ok(R"({"results":[{"artistName":"Found","releaseDate":null}]})"));
  SongInfo song = lookup(unique_title("Lonely Title"), server.origin());
  EXPECT_EQ(song.artist, "Found");
  EXPECT_EQ(song.year, std::nullopt);
  EXPECT_EQ(song.album, std::nullopt);
}

TEST(Lookup, FailuresGiveTheParsedTitleAndAreCached) {
  HttpServer server;
  // There are four kinds of failure: an error status, a field of the wrong type, a body of
  // 1,048,577 bytes (one byte over 1 MiB), and an empty result list.
  const Reply failures[] = {
      Reply::status(503, "{}"),
      Reply::ok(R"({"results":[{"artistName":1}]})"),
      Reply::ok(std::string(1'048'577, ' ')),
      Reply::ok(R"({"results":[]})"),
  };
  for (const Reply& reply : failures) {
    server.route("/search", reply);
    const std::string raw = "Band - " + unique_title("Song");
    const std::size_t before = server.requests().size();
    EXPECT_EQ(lookup(raw, server.origin()), SongInfo::parsed(raw));
    EXPECT_EQ(lookup(raw, server.origin()), SongInfo::parsed(raw));
    // The two lookups together add exactly one request, so a failed answer is cached just as a
    // good one is.
    EXPECT_EQ(server.requests().size(), before + 1);
  }
  // Nothing listens on the discard port.
  const std::string raw = unique_title("Unreachable");
  // A refused connection also falls back to the parsed title.
  EXPECT_EQ(lookup(raw, "http://127.0.0.1:9"), SongInfo::parsed(raw));
}

// The 404 answers are failures, and failures are cached, so every filler title adds one entry.
TEST(Lookup, CacheIsEmptiedWholeAtAThousandEntries) {
  HttpServer server;
  server.route("/search", Reply::status(404));
  while (lookup_cache_size() < 999) lookup(unique_title("filler"), server.origin());
  ASSERT_EQ(lookup_cache_size(), 999u);
  lookup(unique_title("thousandth"), server.origin());
  EXPECT_EQ(lookup_cache_size(), 1000u);
  // At 1000 entries the next insert empties the whole cache before it stores its own entry, so the
  // size drops to 1 and not to 1000.
  lookup(unique_title("next"), server.origin());
  EXPECT_EQ(lookup_cache_size(), 1u);
}

// One byte every two seconds keeps each read within the read time-out; the whole request's
// limit ends the lookup.
TEST(Lookup, ATricklingAnswerEndsWithinTheClientsWholeRequestLimit) {
  using namespace std::chrono_literals;
  HttpServer server;
  server.route("/search", Reply::trickle(" ", 2s));
  const std::string raw = "Nina Blue - " + unique_title("Trickle");
  const auto start = std::chrono::steady_clock::now();
  SongInfo song = lookup(raw, server.origin());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(song, SongInfo::parsed(raw));
  // The extra 3 seconds allow for the two-second trickle step and for thread scheduling.
  EXPECT_LT(took, http::client::CLIENT->options().request_timeout + 3s);
}

// The end of the application asks for a stop: a lookup waiting on a stalled service ends
// soon with the parsed title, which is not cached.
TEST(Lookup, AStopEndsALookupOfAStalledServiceAtOnceAndCachesNothing) {
  using namespace std::chrono_literals;
  HttpServer server;
  server.route("/search", Reply::trickle(" ", 2s));
  const std::string raw = "Nina Blue - " + unique_title("Stopped");
  std::stop_source stop;
  std::optional<SongInfo> song;
  std::chrono::steady_clock::time_point stopped_at;
  std::jthread looking([&] { song = lookup(raw, server.origin(), stop.get_token()); });
  // The test waits until the request has reached the server, so the stop lands while a request is
  // in flight and not before one starts.
  ASSERT_TRUE(server.wait_for_requests(1, 30s));
  stopped_at = std::chrono::steady_clock::now();
  stop.request_stop();
  looking.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 1s);
  EXPECT_EQ(song, SongInfo::parsed(raw));
  const std::size_t cached = lookup_cache_size();
  // With a working route, the same raw title now reaches the server and gets the album. The cache
  // also grows by one, which shows the stopped result had not been stored.
  server.route("/search", Reply::ok(R"({"results":[{"collectionName":"Found"}]})"));
  EXPECT_EQ(lookup(raw, server.origin()).album, "Found");
  EXPECT_EQ(lookup_cache_size(), cached + 1);
}

// A flood of titles while the search service stalls: one request runs, and of the titles
// waiting behind it only the newest stays; every older one gives up at once with its
// parsed title, uncached.
TEST(Lookup, OneRequestRunsAndOnlyTheNewestWaitingTitleGoesOn) {
  using namespace std::chrono_literals;
  HttpServer server;
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  // The handler blocks until released is set, which keeps the first request in flight. The same
  // condition variable also wakes the main thread when a flood thread stores its answer.
  server.route("/search", [&](const test_support::Request&) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return released; });
    return Reply::ok(R"({"results":[{"collectionName":"Found"}]})");
  });

  const std::string first = unique_title("First");
  std::jthread running([&] { EXPECT_EQ(lookup(first, server.origin()).album, "Found"); });
  // The flood starts only after the first request is running, so every flood title has to wait
  // behind it.
  ASSERT_TRUE(server.wait_for_requests(1, 30s));

  constexpr int WAITING = 6;
  std::vector<std::string> titles;
  for (int i = 0; i < WAITING; ++i) titles.push_back(unique_title("Flood"));
  std::vector<std::optional<SongInfo>> songs(WAITING);
  std::vector<std::jthread> flood;
  for (int i = 0; i < WAITING; ++i) {
    // Each thread stores its result under the mutex before it notifies, so the count in answered
    // is never read mid-write.
    flood.emplace_back([&, i] {
      SongInfo song = lookup(titles[i], server.origin());
      std::lock_guard lock(mutex);
      songs[i] = std::move(song);
      changed.notify_all();
    });
  }
  auto answered = [&] { return std::ranges::count_if(songs, [](auto& s) { return bool(s); }); };
  {
    std::unique_lock lock(mutex);
    // Five of the six titles must give up while the first request is still blocked, leaving only
    // the newest still waiting.
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return answered() == WAITING - 1; }));
  }
  EXPECT_EQ(server.requests().size(), 1u);

  {
    std::lock_guard lock(mutex);
    // The flag is set under the lock, and the notify comes after the lock is released, so the
    // handler's wait cannot miss the change.
    released = true;
  }
  changed.notify_all();
  running.join();
  for (auto& thread : flood) thread.join();
  // There are two requests: the first title and the one waiting title that went on.
  EXPECT_EQ(server.requests().size(), 2u);
  int looked_up = 0;
  for (int i = 0; i < WAITING; ++i) {
    if (songs[i]->album) {
      ++looked_up;
    } else {
      // A title that gave up gets its parsed form, and asking for it again sends a fresh request.
      // The handler now returns at once because released is still true.
      EXPECT_EQ(*songs[i], SongInfo::parsed(titles[i]));
      // Not cached: asked again, it is looked up.
      EXPECT_EQ(lookup(titles[i], server.origin()).album, "Found");
    }
  }
  EXPECT_EQ(looked_up, 1);
  // That makes 1 first + 1 survivor + 5 repeats = 7 = 1 + WAITING.
  EXPECT_EQ(server.requests().size(), 1u + WAITING);
}

}  // namespace
}  // namespace halcyra::song_info
