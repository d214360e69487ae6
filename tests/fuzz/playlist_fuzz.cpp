// Playlist text; the parsed numbers must keep the start point and the reload wait in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "audio/hls/playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::audio::hls;
  // The first input bytes, up to eight of them in native byte order, become the sequence number
  // given to start_point; with shorter input the remaining bytes stay zero.
  std::uint64_t next = 0;
  std::memcpy(&next, data, std::min(size, sizeof next));
  const MediaPlaylist playlist =
      MediaPlaylist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!std::isfinite(playlist.target_duration)) std::abort();
  const auto wait = reload_interval(playlist.target_duration);
  // For any finite target duration, the reload wait's count must lie between 500 and 10000
  // inclusive.
  if (wait.count() < 500 || wait.count() > 10000) std::abort();
  // The chosen start may never fall below the playlist's media sequence, both before playback has
  // started and after.
  for (bool started : {false, true}) {
    const std::uint64_t start = start_point(playlist, started, next);
    if (start < playlist.media_sequence) std::abort();
  }
  return 0;
}
