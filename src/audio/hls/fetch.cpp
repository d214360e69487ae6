/*
 * Downloads playlists and segments through the shared HTTP client, and walks from a master
 * playlist to a media playlist. Each fetch passes its byte cap twice: once to the request and once
 * to the body read. fetch_media_playlist loops over fetch_text, taking the first variant of each
 * master and resolving it against the address that answered. Redirects therefore decide how
 * relative URIs resolve. One deadline and one stop flag cover every request of a chain.
 */
#include "audio/hls/fetch.h"

#include <fmt/format.h>

#include <optional>

#include "audio/hls/playlist.h"
#include "http/http.h"
#include "http/url.h"

namespace halcyra::audio::hls {
namespace {

constexpr std::string_view STREAM_INF = "#EXT-X-STREAM-INF";

// The first URI line after the first variant tag of a master playlist.
std::optional<std::string_view> first_variant(std::string_view text) {
  // Set by a variant tag line, then kept through tag, comment and blank lines until a URI line.
  // For example, "#EXT-X-STREAM-INF:…", "#EXT-X-MEDIA:…", "low.m3u8" gives "low.m3u8".
  bool after_tag = false;
  for (const std::string_view line : playlist_lines(text)) {
    if (!after_tag) {
      after_tag = line.starts_with(STREAM_INF);
    } else if (!line.empty() && !line.starts_with('#')) {
      return line;
    }
  }
  return std::nullopt;
}

// A body over its limit says so; other body failures go under their context phrase.
Error body_error(Error error, std::string_view what, std::size_t limit, std::string phrase) {
  // A body over the cap gets a message naming the cap, for example "the segment is larger than
  // 16777216 bytes", with the client's error kept as its cause.
  if (http::is_too_large(error))
    return Error::other(fmt::format("the {} is larger than {} bytes", what, limit))
        .caused_by(std::move(error));
  return std::move(error).context(std::move(phrase));
}

}  // namespace

Result<PlaylistText> fetch_text(std::string_view url, http::Deadline deadline,
                                http::StopFlag stop) {
  auto response = http::client::CLIENT->get(url, {}, deadline, std::move(stop), MAX_PLAYLIST_BYTES);
  if (!response) return fail(std::move(response.error()));
  // Taken before the response is moved into the reader, so the address after redirects survives
  // for resolving and reloading.
  std::string answered = response->url();
  auto text = http::read_limited_text(std::move(*response), MAX_PLAYLIST_BYTES);
  if (!text)
    return fail(
        body_error(std::move(text.error()), "playlist", MAX_PLAYLIST_BYTES, "loading playlist"));
  return PlaylistText{std::move(answered), std::move(*text)};
}

Result<std::vector<std::byte>> fetch_bytes(std::string_view url, http::Deadline deadline,
                                           http::StopFlag stop) {
  auto response = http::client::CLIENT->get(url, {}, deadline, std::move(stop), MAX_SEGMENT_BYTES);
  if (!response) return fail(std::move(response.error()));
  auto bytes = http::read_limited(std::move(*response), MAX_SEGMENT_BYTES);
  if (!bytes)
    return fail(
        body_error(std::move(bytes.error()), "segment", MAX_SEGMENT_BYTES, "loading segment"));
  return bytes;
}

Result<PlaylistText> fetch_media_playlist(std::string_view url, http::Deadline deadline,
                                          http::StopFlag stop) {
  std::string next(url);
  for (int masters = 1;; ++masters) {
    auto playlist = fetch_text(next, deadline, stop);
    if (!playlist) return fail(std::move(playlist.error()));
    // Any text without a variant tag counts as a media playlist, even an empty or unrelated body.
    if (playlist->text.find(STREAM_INF) == std::string::npos) return playlist;
    const auto variant = first_variant(playlist->text);
    if (!variant) return fail(Error::other("empty master playlist"));
    auto resolved = http::resolve_url(playlist->url, *variant);
    if (!resolved) return fail(std::move(resolved.error()));
    // `masters` counts the masters fetched so far, so the fifth master of a chain fails here. An
    // empty master or a bad variant URI is reported before this limit is checked.
    if (masters > MAX_NESTED_MASTERS) return fail(Error::other("too many nested playlists"));
    next = std::move(*resolved);
  }
}

}  // namespace halcyra::audio::hls
