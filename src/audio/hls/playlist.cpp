/*
 * Splits playlist text into trimmed lines, reads the media tags and segment URIs, and picks the
 * first segment to play at each load and the delay before reloading. Unreadable numbers fall back
 * to their defaults rather than failing. Sequence arithmetic saturates at the uint64 maximum
 * instead of wrapping.
 */
#include "audio/hls/playlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "text/text.h"

namespace halcyra::audio::hls {
namespace {

constexpr std::string_view TARGET_DURATION = "#EXT-X-TARGETDURATION:";
constexpr std::string_view MEDIA_SEQUENCE = "#EXT-X-MEDIA-SEQUENCE:";
constexpr std::string_view END_LIST = "#EXT-X-ENDLIST";

// The whole text as a number of type T, with an optional leading "+".
template <typename T>
std::optional<T> number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> duration(std::string_view text) {
  const auto value = number<double>(text);
  // from_chars accepts "inf" and "nan", so non-finite values are refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::vector<std::string_view> playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    lines.push_back(text::trim_ascii(text.substr(0, newline)));
    // A final line feed leaves no empty last line, while blank lines inside the text stay as empty
    // entries.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
  return lines;
}

MediaPlaylist MediaPlaylist::parse(std::string_view text) {
  MediaPlaylist playlist;
  for (const std::string_view line : playlist_lines(text)) {
    if (line.starts_with(TARGET_DURATION)) {
      // When a tag appears more than once, the last occurrence wins.
      playlist.target_duration = duration(line.substr(TARGET_DURATION.size())).value_or(6.0);
    } else if (line.starts_with(MEDIA_SEQUENCE)) {
      playlist.media_sequence =
          number<std::uint64_t>(line.substr(MEDIA_SEQUENCE.size())).value_or(0);
    } else if (line.starts_with(END_LIST)) {
      playlist.ended = true;
    } else if (!line.empty() && !line.starts_with('#')) {
      playlist.segments.emplace_back(line);
    }
  }
  return playlist;
}

std::uint64_t MediaPlaylist::sequence_of(std::size_t index) const {
  return saturating_add(media_sequence, index);
}

std::uint64_t MediaPlaylist::end() const {
  return sequence_of(segments.size());
}

std::uint64_t start_point(const MediaPlaylist& playlist, bool started, std::uint64_t next) {
  const std::uint64_t end = playlist.end();
  // Three before the end, but never before the first listed segment. With media sequence 100 and 5
  // segments, the end is 105, giving max(100, 102) = 102, so 102 to 104 play. The end < 3 test
  // keeps the subtraction from wrapping.
  const std::uint64_t first_load = std::max(playlist.media_sequence, end < 3 ? 0 : end - 3);
  // A `next` more than 30 past the end counts as renumbering. For example, with end 105 and next
  // 200 (beyond 135), playback restarts at 102.
  if (!started || saturating_add(end, 30) < next) return first_load;
  return std::max(next, playlist.media_sequence);
}

std::chrono::milliseconds reload_interval(double target_duration) {
  // For example, a target of 6 gives 3 s (3000 ms), 0.4 gives 0.5 s, and 30 gives 10 s.
  const double seconds = std::clamp(target_duration / 2, 0.5, 10.0);
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::lround(seconds * 1000)));
}

}  // namespace halcyra::audio::hls
