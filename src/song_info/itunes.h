#pragma once
// The iTunes Search API: the request, the strict reading of its answer and the choice of
// the track that best matches a song.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::song_info::itunes {

struct Track {
  std::optional<std::string> artist_name{};
  std::optional<std::string> collection_name{};
  std::optional<std::string> release_date{};
  std::optional<std::string> artwork_url_100{};
};

// The tracks of an answer; none when it does not parse: "results" missing or not an array,
// a track that is not an object, a read field that is neither a string nor null, or a read
// key given twice in one record.
std::optional<std::vector<Track>> parse_response(std::string_view body);

// GET {base}/search?term=…&entity=song&limit=10 and its parsed answer; none on any failure,
// and soon after `stop` is asked to stop.
std::optional<std::vector<Track>> search(std::string_view base, std::string_view term,
                                         const std::stop_token& stop = {});

// The earliest-dated of the tracks whose artist matches `artist` (all tracks when none
// matches); nullptr for no tracks.
const Track* choose(const std::vector<Track>& tracks, const std::optional<std::string>& artist);

// The 600 × 600 variant of a 100 × 100 artwork address.
std::string artwork_600(std::string_view url);

}  // namespace halcyra::song_info::itunes
