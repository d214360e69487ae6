#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "http/http.h"
#include "song_info/song_info.h"
#include "support/http_server.h"

namespace halcyra::song_info {
namespace {

using test_support::HttpServer;
using test_support::Reply;

// Raw titles are unique per test: the lookup cache is process-wide.
std::string unique_title(std::string_view base) {
  static std::atomic<int> counter = 0;
  return std::string(base) + " " + std::to_string(++counter);
}

TEST(Lookup, SendsTheSearchAndFillsTheChosenTrack) {
  HttpServer server;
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
  EXPECT_EQ(song.artwork_url, "https://img.test/a/600x600bb.jpg");
  EXPECT_EQ(song.title, SongInfo::parsed(raw).title);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string expected_term = song.search_text();
  for (char& c : expected_term)
    if (c == ' ') c = '+';
  EXPECT_EQ(requests[0].target, "/search?term=" + expected_term + "&entity=song&limit=10");
  EXPECT_EQ(requests[0].header("User-Agent"), "halcyra/0.6.6");

  EXPECT_EQ(lookup(raw, server.origin()), song);
  EXPECT_EQ(server.requests().size(), 1u) << "a second lookup is answered from the cache";
}

TEST(Lookup, TakesTheArtistFromTheTrackWhenTheTitleHasNone) {
  HttpServer server;
  server.route("/search", Reply::ok(R"({"results":[{"artistName":"Found","releaseDate":null}]})"));
  SongInfo song = lookup(unique_title("Lonely Title"), server.origin());
  EXPECT_EQ(song.artist, "Found");
  EXPECT_EQ(song.year, std::nullopt);
  EXPECT_EQ(song.album, std::nullopt);
}

TEST(Lookup, FailuresGiveTheParsedTitleAndAreCached) {
  HttpServer server;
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
    EXPECT_EQ(server.requests().size(), before + 1);
  }
  // Nothing listens on the discard port.
  const std::string raw = unique_title("Unreachable");
  EXPECT_EQ(lookup(raw, "http://127.0.0.1:9"), SongInfo::parsed(raw));
}

TEST(Lookup, CacheIsEmptiedWholeAtAThousandEntries) {
  HttpServer server;
  server.route("/search", Reply::status(404));
  while (lookup_cache_size() < 999) lookup(unique_title("filler"), server.origin());
  ASSERT_EQ(lookup_cache_size(), 999u);
  lookup(unique_title("thousandth"), server.origin());
  EXPECT_EQ(lookup_cache_size(), 1000u);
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
  EXPECT_LT(took, http::client::CLIENT->options().request_timeout + 3s);
}

}  // namespace
}  // namespace halcyra::song_info
