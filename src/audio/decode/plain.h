#pragma once
// The plain road of a stream: the request, ICY metadata, the codec choice, decoding and the
// hand-off of the samples. Which road a station takes is `play_stream`'s choice.

#include <optional>
#include <string>
#include <string_view>

#include "audio/decode/pcm_sink.h"
#include "audio/title.h"
#include "error/error.h"
#include "http/http.h"

namespace halcyra::audio::decode {

// Asks for `url` with ICY metadata; an error status fails it. The request and the reads of
// its body end with Stopped once `stop` is set.
Result<http::Response> request_plain(const std::string& url, http::StopFlag stop);

// True when the server answered with a playlist ("mpegurl") instead of audio.
bool answers_playlist(const http::Response& response);

// Plays the answer of `request_plain` for `url` (the address as given, which the log names)
// until the stream ends (success), the session stops (Stopped) or it fails.
Result<void> play_plain(const std::string& url, http::Response response, PcmSink& sink,
                        const TitleCallback& on_title);

// The "Content-Type" header when every byte of it is visible ASCII or a tab.
std::optional<std::string> content_type(const http::Response& response);

// The lower-cased extension of the last segment of the address's path ("mp3"), if any.
std::optional<std::string> extension_hint(std::string_view url);

}  // namespace halcyra::audio::decode
