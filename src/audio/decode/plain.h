#pragma once
// The road of every stream address that is not an HLS playlist by its path: the request, ICY
// metadata, the codec choice, decoding and the hand-off of the samples.

#include <optional>
#include <string>
#include <string_view>

#include "audio/decode/pcm_sink.h"
#include "audio/title.h"
#include "error/error.h"

namespace halcyra::http {
class Response;
}

namespace halcyra::audio::decode {

// Plays `url` until the stream ends (success), the session stops (Stopped) or it fails.
// A server that answers with a playlist ("mpegurl") is handed to the HLS player.
Result<void> play_plain(const std::string& url, PcmSink& sink, const TitleCallback& on_title);

// The "Content-Type" header when every byte of it is visible ASCII or a tab.
std::optional<std::string> content_type(const http::Response& response);

// The lower-cased extension of the last segment of the address's path ("mp3"), if any.
std::optional<std::string> extension_hint(std::string_view url);

}  // namespace halcyra::audio::decode
