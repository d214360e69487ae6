#pragma once
// The program's one use of libcurl's URL parser: parts of a URL and relative resolution.
// Any scheme parses; whether it can be fetched is the client's question. Errors carry the
// parser's own description.

#include <string>
#include <string_view>

#include "error/error.h"

namespace halcyra::http {

// True when `text` parses as an absolute URL.
bool is_url(std::string_view text);

// The scheme of an absolute URL, in lower case.
Result<std::string> url_scheme(std::string_view url);

// The path of an absolute URL, without query and fragment, as written.
Result<std::string> url_path(std::string_view url);

// `reference` (absolute, or relative as in a playlist) resolved against `base`.
Result<std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace halcyra::http
