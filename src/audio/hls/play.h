#pragma once
// The segment loop of an HLS playback session, on the session's stream thread.

#include <string_view>

#include "audio/decode/aac_decoder.h"
#include "audio/decode/pcm_sink.h"
#include "audio/hls/ts.h"
#include "audio/title.h"
#include "error/error.h"

namespace halcyra::audio::hls {

// Plays the playlist at `url` (a master leads to its first variant) segment after segment,
// reloading a live playlist until the session stops (Stopped) or a fetch or decode fails.
// A playlist with "#EXT-X-ENDLIST" ends with success after its last segment.
Result<void> play(std::string_view url, decode::PcmSink& sink, const TitleCallback& on_title);

// Decodes an audio PES into `sink`; reports the title of an ID3 PES, which never fails.
Result<void> handle_pes(const Pes& pes, decode::AacDecoder& decoder, decode::PcmSink& sink,
                        const TitleCallback& on_title);

}  // namespace halcyra::audio::hls
