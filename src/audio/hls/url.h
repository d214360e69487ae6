#pragma once
// URL parsing and relative resolution on libcurl's URL API. Errors carry the URL
// parser's own description.

#include <string>
#include <string_view>

#include "error/error.h"

namespace halcyra::audio::hls {

// The path of an absolute URL, without query and fragment, as written.
Result<std::string> url_path(std::string_view url);

// `reference` (absolute, or relative as in a playlist) resolved against `base`.
Result<std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace halcyra::audio::hls
