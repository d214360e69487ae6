#pragma once
// Playlist and segment downloads with their size limits, and master-playlist resolution.
// Blocking; only on the stream thread or a background worker.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "http/http.h"

namespace halcyra::audio::hls {

inline constexpr std::size_t MAX_PLAYLIST_BYTES = 1'048'576;
inline constexpr std::size_t MAX_SEGMENT_BYTES = 16'777'216;
// Master playlists followed in one chain; the next one is refused.
inline constexpr int MAX_NESTED_MASTERS = 4;

// A playlist's text and the address that answered it after redirects, against which its
// relative URIs resolve and from which it is reloaded.
struct PlaylistText {
  std::string url;
  std::string text;
};

// A request failure comes back as the HTTP client's error; a bad status, a body over 1 MiB
// or a read failure under "loading playlist". Nothing waits past `deadline`, and every wait
// ends with Stopped once `stop` is set.
Result<PlaylistText> fetch_text(std::string_view url, http::Deadline deadline = http::NO_DEADLINE,
                                http::StopFlag stop = {});

// The same for a segment of at most 16 MiB, under "loading segment".
Result<std::vector<std::byte>> fetch_bytes(std::string_view url,
                                           http::Deadline deadline = http::NO_DEADLINE,
                                           http::StopFlag stop = {});

// Follows master playlists (always their first variant) to a media playlist. Fails with
// "empty master playlist" for a master without a variant URI and with "too many nested
// playlists" at the fifth master of a chain.
Result<PlaylistText> fetch_media_playlist(std::string_view url,
                                          http::Deadline deadline = http::NO_DEADLINE,
                                          http::StopFlag stop = {});

}  // namespace halcyra::audio::hls
