#pragma once
// The one choice of a station's road: an address whose path ends in ".m3u8", or one whose
// server answers with a playlist ("mpegurl"), plays through the HLS player; every other one
// through the plain road.

#include <string>

#include "audio/decode/pcm_sink.h"
#include "audio/title.h"
#include "error/error.h"

namespace halcyra::audio {

// Plays `url` on the calling thread until the stream ends (success), the session stops
// (Stopped) or it fails.
Result<void> play_stream(const std::string& url, decode::PcmSink& sink,
                         const TitleCallback& on_title);

}  // namespace halcyra::audio
