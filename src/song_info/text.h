#pragma once
// Text helpers of the song information module; exposed for its tests.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halcyra::song_info {

// `base` with one pair appended to its query, form-encoded (a space becomes "+"); a base
// that is not a URL comes back unchanged.
std::string with_query(std::string_view base, std::string_view key, std::string_view value);

// Percent-encoding for one path segment: unreserved and sub-delimiter characters and '@'
// stay, every other byte becomes "%XX".
std::string path_encode(std::string_view text);

// The matching key of a name: folded, "&" read as "and", letters and digits only.
std::string normalize(std::string_view text);

// Byte position of `needle` in `haystack`, comparing ASCII letters without case, at
// character boundaries only.
std::optional<std::size_t> find_ascii_case_insensitive(std::string_view haystack,
                                                       std::string_view needle);

}  // namespace halcyra::song_info
