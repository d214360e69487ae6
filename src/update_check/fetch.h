#pragma once
// The request to the release server for the newest version's text.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace halcyra::update_check {

// Where releases are announced; tests pass a local server instead.
inline constexpr std::string_view RELEASE_SERVER = "https://halcyra.app";

// The answer to GET `server`/releases/VERSION (at most 64 bytes) trimmed, without its
// leading 'v's, when that is a version; none on any failure, and soon after `stop` is
// asked to stop. Blocking: background only.
std::optional<std::string> fetch_latest(std::string_view server = RELEASE_SERVER,
                                        const std::stop_token& stop = {});

}  // namespace halcyra::update_check
