#pragma once
// A song taken from a station's raw stream title, enriched by the iTunes Search API, with
// the addresses of searches for it.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace halcyra::song_info {

// The one place that names the services' addresses.
inline constexpr std::string_view ITUNES_BASE = "https://itunes.apple.com";
inline constexpr std::string_view SPOTIFY_WEB_BASE = "https://open.spotify.com";
inline constexpr std::string_view YOUTUBE_BASE = "https://www.youtube.com";
inline constexpr std::string_view GENIUS_BASE = "https://genius.com";

struct SongInfo {
  std::string title{};
  std::optional<std::string> artist{};
  std::optional<std::string> album{};
  std::optional<std::string> year{};         // four characters
  std::optional<std::string> artwork_url{};  // the 600 × 600 variant

  // Splits a raw title into artist and title; pure and cheap enough for every render.
  static SongInfo parsed(std::string_view raw);

  // Album and year, those present, joined by " · "; empty when both are absent.
  std::string summary() const;
  // "artist title", or the title alone.
  std::string search_text() const;

  std::string spotify_app_search_url() const;
  std::string spotify_search_url() const;
  std::string youtube_search_url() const;
  std::string genius_search_url() const;

  bool operator==(const SongInfo&) const = default;
};

// Blocking, never fails: the cached answer for `raw`, or the parsed title enriched from the
// search service at `itunes_base` (any failure leaves it as parsed), then cached. One
// request runs at a time; a lookup still waiting for its turn when a newer one comes gives
// up and returns the parsed title alone, uncached. Once `stop` is asked to stop, the request
// ends soon and the parsed title comes back uncached. Never call it on the main thread.
SongInfo lookup(std::string_view raw, std::string_view itunes_base = ITUNES_BASE,
                const std::stop_token& stop = {});

// Entries in the lookup cache, which is emptied whole when it reaches 1,000.
std::size_t lookup_cache_size();

}  // namespace halcyra::song_info
