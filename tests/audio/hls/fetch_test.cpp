/*
 * Tests the HLS fetch functions against a local HttpServer: fetch_media_playlist following master
 * playlists down to a media playlist, the errors of fetch_text and fetch_bytes, and
 * fetch_stream_title reading a title from the ID3 tags of a segment. Each test routes bodies with
 * a content type through serve, runs one fetch, then checks the returned address, text or error,
 * and at times the request paths the server recorded.
 */
#include "audio/hls/fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/hls/hls.h"
#include "audio/sentence.h"
#include "http/http.h"
#include "support/http_server.h"
#include "support/ts_writer.h"

namespace halcyra::audio::hls {
namespace {

using test_support::HttpServer;
using test_support::Reply;
using namespace test_support;

// The playlist content type that serve sends by default.
constexpr const char* MPEGURL = "application/vnd.apple.mpegurl";

// A master playlist is the header followed by the given variant lines, with no target duration.
std::string master(std::string_view variants) {
  return "#EXTM3U\n" + std::string(variants);
}
// A media playlist carries a target duration tag; the segment lines are appended as given.
std::string media(std::string_view segments) {
  return "#EXTM3U\n#EXT-X-TARGETDURATION:2\n" + std::string(segments);
}

class HlsFetch : public ::testing::Test {
 protected:
  // The HTTP client is set up before each test, ahead of any fetch.
  void SetUp() override { http::global_init(); }
  void serve(std::string path, std::string body, const char* type = MPEGURL) {
    server.route(std::move(path), Reply::ok(std::move(body)).header("Content-Type", type));
  }
  // Request paths in the order the server received them, used to show which playlists were fetched
  // and which were not.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path());
    return out;
  }
  HttpServer server;
};

TEST_F(HlsFetch, AMediaPlaylistIsReturnedWithItsAddress) {
  serve("/live.m3u8", media("#EXTINF:2,\na.ts\n"));
  const auto got = fetch_media_playlist(server.url("/live.m3u8"));
  ASSERT_TRUE(got) << got.error().full();
  EXPECT_EQ(got->url, server.url("/live.m3u8"));
  EXPECT_EQ(got->text, media("#EXTINF:2,\na.ts\n"));
}

// The first variant is taken even though later ones have higher bandwidth, and its URI is found
// past a blank line and a comment line, with the surrounding spaces trimmed; only the two paths
// checked below are requested.
TEST_F(HlsFetch, AMasterPlaylistPlaysItsFirstVariant) {
  serve("/master.m3u8", master("#EXT-X-STREAM-INF:BANDWIDTH=64000\n\n  # note\n low/index.m3u8 \n"
                               "#EXT-X-STREAM-INF:BANDWIDTH=256000\nhigh/index.m3u8\n"
                               "#EXT-X-STREAM-INF:BANDWIDTH=128000\nmid/index.m3u8\n"));
  serve("/low/index.m3u8", media("a.ts\n"));
  const auto got = fetch_media_playlist(server.url("/master.m3u8"));
  ASSERT_TRUE(got) << got.error().full();
  EXPECT_EQ(got->url, server.url("/low/index.m3u8"));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/master.m3u8", "/low/index.m3u8"}));
}

// m1 to m5 are masters that each point at the next, and m6 is media, so starting at m2 follows
// four masters (m2 to m5) while starting at m1 would need a fifth.
TEST_F(HlsFetch, FourNestedMastersAreFollowedAndTheFifthIsRefused) {
  for (int i = 1; i <= 5; ++i) {
    serve("/m" + std::to_string(i) + ".m3u8",
          master("#EXT-X-STREAM-INF:BANDWIDTH=1\nm" + std::to_string(i + 1) + ".m3u8\n"));
  }
  serve("/m6.m3u8", media("a.ts\n"));
  const auto four = fetch_media_playlist(server.url("/m2.m3u8"));
  ASSERT_TRUE(four) << four.error().full();
  EXPECT_EQ(four->url, server.url("/m6.m3u8"));

  const auto five = fetch_media_playlist(server.url("/m1.m3u8"));
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error().full(), "too many nested playlists");
}

// A variant tag followed only by a comment, a blank line and another tag leaves no URI to follow.
TEST_F(HlsFetch, MasterWithoutAVariantUriIsEmpty) {
  serve("/master.m3u8", master("#EXT-X-STREAM-INF:BANDWIDTH=1\n# only\n\n#EXT-X-ENDLIST\n"));
  const auto got = fetch_media_playlist(server.url("/master.m3u8"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().full(), "empty master playlist");
}

// chunks.m3u8 resolves against /cdn/edge/, where the first redirect led, and the returned address
// is the one after the second redirect.
TEST_F(HlsFetch, RelativeUrisResolveAgainstTheAddressAfterRedirects) {
  server.route("/station.m3u8", Reply::redirect("/cdn/edge/master.m3u8"));
  serve("/cdn/edge/master.m3u8", master("#EXT-X-STREAM-INF:BANDWIDTH=1\nchunks.m3u8\n"));
  server.route("/cdn/edge/chunks.m3u8", Reply::redirect("/cdn/node7/chunks.m3u8"));
  serve("/cdn/node7/chunks.m3u8", media("a.ts\n"));
  const auto got = fetch_media_playlist(server.url("/station.m3u8"));
  ASSERT_TRUE(got) << got.error().full();
  EXPECT_EQ(got->url, server.url("/cdn/node7/chunks.m3u8"));
}

TEST_F(HlsFetch, FailuresKeepTheClientErrorOrNameWhatWasLoading) {
  // Exactly MAX_PLAYLIST_BYTES is accepted and one byte more is refused.
  serve("/big.m3u8", std::string(MAX_PLAYLIST_BYTES + 1, '#'));
  serve("/limit.m3u8", std::string(MAX_PLAYLIST_BYTES, '#'));
  server.route("/gone.m3u8", Reply::status(404));

  EXPECT_TRUE(fetch_text(server.url("/limit.m3u8")));
  const auto gone = fetch_text(server.url("/gone.m3u8"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "loading playlist");
  // Too large says so, the limit named.
  const auto big = fetch_text(server.url("/big.m3u8"));
  ASSERT_FALSE(big);
  EXPECT_EQ(user_sentence(big.error()), "The playlist is larger than 1048576 bytes.")
      << big.error().full();
  // /gone.ts has no route, and the error keeps the HTTP status failure as its cause.
  const auto segment = fetch_bytes(server.url("/gone.ts"));
  ASSERT_FALSE(segment);
  EXPECT_EQ(segment.error().message(), "loading segment");
  EXPECT_TRUE(segment.error().has_cause(Error::Kind::HttpStatus));

  // The server is destroyed at the end of the block, so its address no longer accepts connections
  // and the fetch fails to connect.
  std::string refused;
  {
    HttpServer gone;
    refused = gone.url("/live.m3u8");
  }
  const auto unreachable = fetch_media_playlist(refused);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().kind(), Error::Kind::HttpConnect);
}

// The title comes from the last segment of the playlist only, and from its last tag that carries a
// title: the later PRIV-only tag does not clear it, and older.ts is never used.
TEST_F(HlsFetch, TitleProbeReadsTheLastTitleOfTheLastSegment) {
  const auto tag = [](std::string_view title) {
    return id3_tag(3, {{"TPE1", text_body(0, "Band")}, {"TIT2", text_body(0, std::string(title))}});
  };
  TsSegmentWriter older;
  older.id3(tag("Older"), 0);
  TsSegmentWriter newest;
  newest.id3(tag("First"), 0);
  newest.audio(std::string(400, '\xFF'), 0);
  // 90000 ticks of the 90 kHz MPEG-TS clock place this tag one second after the first.
  newest.id3(tag("Last"), 90000);
  newest.id3(id3_tag(3, {{"PRIV", "no title"}}), 180000);
  serve("/older.ts", older.bytes(), "video/mp2t");
  serve("/newest.ts", newest.bytes(), "video/mp2t");
  serve("/ts.m3u8", media("older.ts\nnewest.ts\n"));
  EXPECT_EQ(fetch_stream_title(server.url("/ts.m3u8")), "Band — Last");

  // A packed audio segment, with no TS container around it, also yields its title.
  serve("/packed.aac", packed_audio_segment("Band", "Packed", std::string(50, '\xFF')),
        "audio/aac");
  serve("/packed.m3u8", media("packed.aac\n"));
  EXPECT_EQ(fetch_stream_title(server.url("/packed.m3u8")), "Band — Packed");

  serve("/empty.m3u8", media(""));
  serve("/plain.aac", std::string(50, '\xFF'), "audio/aac");
  serve("/untitled.m3u8", media("plain.aac\n"));
  serve("/broken.m3u8", media("missing.ts\n"));
  // An empty playlist, a segment without a tag, a missing segment and a missing playlist each give
  // no title rather than an error.
  for (const char* path : {"/empty.m3u8", "/untitled.m3u8", "/broken.m3u8", "/absent.m3u8"}) {
    EXPECT_EQ(fetch_stream_title(server.url(path)), std::nullopt) << path;
  }
  EXPECT_EQ(fetch_stream_title("not a url"), std::nullopt);
}

}  // namespace
}  // namespace halcyra::audio::hls
