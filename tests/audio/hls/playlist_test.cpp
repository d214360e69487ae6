/*
 * Table tests for the HLS playlist helpers. They cover which URLs count as HLS, how a media
 * playlist's tags and segment lines are read (with their defaults when values are missing or bad),
 * where playback starts on a first load and on reloads, and how the reload interval follows from
 * the target duration. Each table pairs an input with its expected value and labels failures with
 * the case name or input.
 */
#include "audio/hls/playlist.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "audio/hls/hls.h"

namespace halcyra::audio::hls {
namespace {

using namespace std::chrono_literals;
// Used to show that sequence arithmetic stops at the top of the range instead of wrapping.
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// The cases require an absolute http or https URL whose path ends in lowercase ".m3u8". A query or
// fragment after the path is allowed, but ".m3u8" inside the query, a trailing slash, ".M3U8",
// ".m3u" and relative paths are rejected.
TEST(IsHlsUrl, Cases) {
  struct Case {
    const char* url;
    bool hls;
  };
  const std::vector<Case> cases = {
      {"http://example.com/live/index.m3u8", true},
      {"https://example.com/live/index.m3u8?token=abc", true},
      {"http://example.com/live/index.m3u8#part", true},
      {"http://example.com/.m3u8", true},
      {"http://example.com/live/index.M3U8", false},
      {"http://example.com/playlist.m3u", false},
      {"http://example.com/stream?format=.m3u8", false},
      {"http://example.com/index.m3u8/", false},
      {"http://example.com", false},
      {"index.m3u8", false},
      {"/live/index.m3u8", false},
      {"not a url at all.m3u8", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_hls_url(c.url), c.hls) << c.url;
}

// The defaults are a 6.0 target and sequence 0. A value that fails to parse leaves the default,
// and "later tag wins" shows that an unreadable later target resets to 6.0 rather than keeping the
// earlier 3. Lines are trimmed, blank lines and unknown tags skipped, and ENDLIST is matched as a
// prefix.
TEST(MediaPlaylistParse, TagsSegmentsAndDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> segments;
    double target;
    std::uint64_t sequence;
    bool ended;
  };
  const std::vector<Case> cases = {
      {"ffmpeg style",
       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:7\n"
       "#EXTINF:4.0,\nseg7.ts\n#EXTINF:4.0,\nseg8.ts\n#EXT-X-ENDLIST\n",
       {"seg7.ts", "seg8.ts"},
       4.0,
       7,
       true},
      {"crlf and whitespace",
       "#EXTM3U\r\n  #EXT-X-TARGETDURATION:10 \r\n\r\n  a.ts \r\nb.ts",
       {"a.ts", "b.ts"},
       10.0,
       0,
       false},
      {"empty", "", {}, 6.0, 0, false},
      {"fractional target", "#EXT-X-TARGETDURATION:0.4", {}, 0.4, 0, false},
      {"plus sign", "#EXT-X-TARGETDURATION:+2\n#EXT-X-MEDIA-SEQUENCE:+12", {}, 2.0, 12, false},
      {"unreadable target", "#EXT-X-TARGETDURATION:ten", {}, 6.0, 0, false},
      {"infinite target", "#EXT-X-TARGETDURATION:inf", {}, 6.0, 0, false},
      {"nan target", "#EXT-X-TARGETDURATION:nan", {}, 6.0, 0, false},
      {"huge target", "#EXT-X-TARGETDURATION:1e999", {}, 6.0, 0, false},
      {"target with trailing text", "#EXT-X-TARGETDURATION:5s", {}, 6.0, 0, false},
      {"empty sequence", "#EXT-X-MEDIA-SEQUENCE:", {}, 6.0, 0, false},
      {"sign alone", "#EXT-X-MEDIA-SEQUENCE:+", {}, 6.0, 0, false},
      {"negative sequence", "#EXT-X-MEDIA-SEQUENCE:-1", {}, 6.0, 0, false},
      {"sequence too large", "#EXT-X-MEDIA-SEQUENCE:18446744073709551616", {}, 6.0, 0, false},
      {"largest sequence", "#EXT-X-MEDIA-SEQUENCE:18446744073709551615", {}, 6.0, MAX, false},
      {"later tag wins",
       "#EXT-X-MEDIA-SEQUENCE:5\n#EXT-X-MEDIA-SEQUENCE:9\n#EXT-X-TARGETDURATION:3\n#EXT-X-"
       "TARGETDURATION:x",
       {},
       6.0,
       9,
       false},
      {"other tags and comments ignored",
       "#EXTM3U\n# comment\n#EXT-X-KEY:METHOD=NONE\nx.aac\n",
       {"x.aac"},
       6.0,
       0,
       false},
      {"endlist with suffix", "#EXT-X-ENDLIST-ISH\n", {}, 6.0, 0, true},
  };
  for (const auto& c : cases) {
    const MediaPlaylist p = MediaPlaylist::parse(c.text);
    EXPECT_EQ(p.segments, c.segments) << c.name;
    // Exact double comparison: a parsed "0.4" must equal the literal 0.4.
    EXPECT_EQ(p.target_duration, c.target) << c.name;
    EXPECT_EQ(p.media_sequence, c.sequence) << c.name;
    EXPECT_EQ(p.ended, c.ended) << c.name;
  }
}

// Only the numbering and the count matter to start_point, so every segment has the same name.
MediaPlaylist playlist(std::uint64_t sequence, std::size_t count) {
  MediaPlaylist p;
  p.media_sequence = sequence;
  p.segments.assign(count, "s.ts");
  return p;
}

// Worked cases. A first load of 100..105 starts at 103, three before the end at 106. Fewer than
// three segments start at the first. On a reload, next is kept while it lies between the first
// sequence number and 30 beyond the end: 104..109 ends at 110, so 140 continues and 150 restarts
// at 107. A next of 90, below 104, jumps to 104.
TEST(StartPoint, FirstLoadReloadsAndRestarts) {
  struct Case {
    const char* name;
    MediaPlaylist playlist;
    bool started;
    std::uint64_t next;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {"three before the end", playlist(100, 6), false, 0, 103},
      {"short playlist from its start", playlist(0, 2), false, 0, 0},
      {"short playlist later in the numbering", playlist(50, 2), false, 0, 50},
      {"empty playlist", playlist(0, 0), false, 0, 0},
      {"reload continues at next", playlist(104, 6), true, 106, 106},
      {"next 30 beyond the end still continues", playlist(104, 6), true, 140, 140},
      {"next more than 30 beyond restarts", playlist(104, 6), true, 150, 107},
      {"playlist moved past next", playlist(104, 6), true, 90, 104},
      {"first load ignores next", playlist(104, 6), false, 106, 107},
      {"sequence arithmetic saturates", playlist(MAX - 1, 6), false, 0, MAX - 1},
      {"saturated end with next at the top", playlist(MAX - 1, 6), true, MAX, MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(start_point(c.playlist, c.started, c.next), c.expected) << c.name;
  // Sequence numbers saturate: a playlist starting at MAX - 1 gives MAX for its sixth segment
  // instead of wrapping to a small number.
  EXPECT_EQ(playlist(MAX - 1, 6).sequence_of(5), MAX);
}

// Half the target in milliseconds, clamped to 500 through 10000. A negative target lands on the
// floor.
TEST(ReloadInterval, HalfTheTargetWithinLimits) {
  EXPECT_EQ(reload_interval(10), 5000ms);
  EXPECT_EQ(reload_interval(0.4), 500ms);
  EXPECT_EQ(reload_interval(60), 10000ms);
  EXPECT_EQ(reload_interval(3), 1500ms);
  EXPECT_EQ(reload_interval(-4), 500ms);
}

}  // namespace
}  // namespace halcyra::audio::hls
