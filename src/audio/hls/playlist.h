#pragma once
// Media playlists: what they list, and which of their segments to play at each load.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::audio::hls {

struct MediaPlaylist {
  std::vector<std::string> segments;  // URIs as written, in playlist order
  double target_duration = 6.0;       // seconds; 6.0 when absent or unreadable
  std::uint64_t media_sequence = 0;   // sequence number of the first segment
  bool ended = false;                 // carries "#EXT-X-ENDLIST"

  // Never fails: unreadable tags keep their defaults, unknown lines are ignored.
  static MediaPlaylist parse(std::string_view text);

  // Sequence number of the segment at `index` (saturating).
  std::uint64_t sequence_of(std::size_t index) const;
  // Sequence number after the last segment (saturating).
  std::uint64_t end() const;
};

// The lines of a playlist, split at line feeds, each without surrounding whitespace (so a
// carriage return before the line feed goes too).
std::vector<std::string_view> playlist_lines(std::string_view text);

// The first sequence number to play at a load: three segments before the end at the first
// load (`started` false) and after the numbering started again (`next` more than 30 beyond
// the end); else `next`, but never before the playlist's first segment.
std::uint64_t start_point(const MediaPlaylist& playlist, bool started, std::uint64_t next);

// How long after a load the playlist is loaded again: half the target duration, at least
// 0.5 s and at most 10 s.
std::chrono::milliseconds reload_interval(double target_duration);

}  // namespace halcyra::audio::hls
