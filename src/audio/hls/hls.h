#pragma once
// HTTP Live Streaming as the rest of the program sees it: recognising playlist addresses and
// the one-shot title probe of a station (the segment loop is in hls/play.h).

#include <optional>
#include <string>
#include <string_view>

#include "http/http.h"

namespace halcyra::audio {

// True when `url` parses as a URL whose path (without query and fragment) ends in ".m3u8".
bool is_hls_url(std::string_view url);

namespace hls {

// The title in the ID3 tags of the station's newest segment: the last one found. Blocking
// (background workers only), at most PROBE_DEADLINE and ending soon after `stop` is set;
// every failure gives none.
std::optional<std::string> fetch_stream_title(std::string_view url, http::StopFlag stop = {});

}  // namespace hls
}  // namespace halcyra::audio
