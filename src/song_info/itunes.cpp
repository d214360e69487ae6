/*
 * Queries the iTunes Search API and picks one track for a song. search builds the query address,
 * fetches it with a byte limit and a stop token, and hands the body to parse_response, which turns
 * the "results" array into Track records. choose picks among those by artist match and then by
 * earliest release date, and artwork_600 rewrites the chosen track's artwork address to the larger
 * size. Parsing is all or nothing: a malformed answer gives no tracks rather than a partial list.
 */
#include "song_info/itunes.h"

#include <array>
#include <nlohmann/json.hpp>
#include <span>

#include "http/http.h"
#include "song_info/text.h"
#include "text/strict_json.h"

namespace halcyra::song_info::itunes {
namespace {

// Caps both the client's download and the later read of the body at 1 MiB.
constexpr std::size_t BODY_LIMIT = 1'048'576;
constexpr std::array<std::string_view, 4> TRACK_KEYS = {"artistName", "collectionName",
                                                        "releaseDate", "artworkUrl100"};

bool is_track_key(std::string_view key) {
  for (std::string_view k : TRACK_KEYS)
    if (key == k) return true;
  return false;
}

// Repeats of a read key fail the answer: "results" at the top, a field in a track. Other
// keys may repeat, as they are ignored.
bool repeat_refused(std::span<const text::JsonStep> path, std::string_view key) {
  // At the top level only a repeated "results" is refused; other top-level keys are not read.
  if (path.empty()) return key == "results";
  // A track is an element directly inside "results": a two-step path of the "results" key and then
  // an array element.
  const bool in_track = path.size() == 2 && path[0].key == "results" && path[1].element;
  return in_track && is_track_key(key);
}

// A string field: present as text, or none for null and absent; false for any other type.
bool read_field(const nlohmann::json& track, const char* key, std::optional<std::string>& out) {
  auto found = track.find(key);
  // Absent and null both leave the field empty and succeed; only a wrong type fails, which fails
  // the whole answer.
  if (found == track.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

}  // namespace

std::optional<std::vector<Track>> parse_response(std::string_view body) {
  auto doc = text::parse_strict_json(body, repeat_refused);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto results = doc->find("results");
  if (results == doc->end() || !results->is_array()) return std::nullopt;
  std::vector<Track> tracks;
  tracks.reserve(results->size());
  for (const nlohmann::json& item : *results) {
    // One entry that is not an object discards every track already read.
    if (!item.is_object()) return std::nullopt;
    Track track;
    if (!read_field(item, "artistName", track.artist_name) ||
        !read_field(item, "collectionName", track.collection_name) ||
        !read_field(item, "releaseDate", track.release_date) ||
        !read_field(item, "artworkUrl100", track.artwork_url_100))
      return std::nullopt;
    tracks.push_back(std::move(track));
  }
  return tracks;
}

std::optional<std::vector<Track>> search(std::string_view base, std::string_view term,
                                         const std::stop_token& stop) {
  std::string url = std::string(base) + "/search";
  url = with_query(url, "term", term);
  url = with_query(url, "entity", "song");
  url = with_query(url, "limit", "10");
  // Adapts the stop token to the flag form the client takes, so a stop request can end the request
  // early.
  const http::TokenStopFlag stopped(stop);
  auto response = http::client::CLIENT->get(url, {}, http::client::CLIENT->deadline(),
                                            stopped.flag(), BODY_LIMIT);
  if (!response) return std::nullopt;
  auto body = http::read_limited(std::move(*response), BODY_LIMIT);
  if (!body) return std::nullopt;
  return parse_response(
      std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
}

const Track* choose(const std::vector<Track>& tracks, const std::optional<std::string>& artist) {
  const std::optional<std::string> want =
      artist ? std::optional<std::string>(normalize(*artist)) : std::nullopt;
  auto matches = [&](const Track& track) {
    // With no wanted artist, or a track without one, the track counts as a match.
    if (!want || !track.artist_name) return true;
    const std::string have = normalize(*track.artist_name);
    // Containment is tested both ways on normalized names: a wanted "beatles" matches "the
    // beatles", and the reverse also matches.
    return have.find(*want) != std::string::npos || want->find(have) != std::string::npos;
  };
  bool any_match = false;
  // When no track matches, the filter is dropped below and every track competes on date.
  for (const Track& track : tracks) any_match = any_match || matches(track);

  const Track* chosen = nullptr;
  std::string_view chosen_date;
  for (const Track& track : tracks) {
    if (any_match && !matches(track)) continue;
    const std::string_view date =
        track.release_date ? std::string_view(*track.release_date) : std::string_view("9999");
    // The strict < keeps the first of equally dated tracks.
    if (!chosen || date < chosen_date) {
      chosen = &track;
      chosen_date = date;
    }
  }
  return chosen;
}

std::string artwork_600(std::string_view url) {
  constexpr std::string_view from = "100x100bb";
  constexpr std::string_view to = "600x600bb";
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t next = url.find(from, at);
    // On the last pass next is npos, so next - at wraps and substr takes the rest of the address.
    // A ".../100x100bb.jpg" address becomes ".../600x600bb.jpg", and one without the mark comes
    // back unchanged.
    out.append(url.substr(at, next - at));
    if (next == std::string_view::npos) return out;
    out.append(to);
    at = next + from.size();
  }
}

}  // namespace halcyra::song_info::itunes
