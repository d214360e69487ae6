#pragma once
// The decoding loops of a plain stream: AAC through the FDK decoder, anything else through
// the media decoding layer.

#include <optional>
#include <string>

#include "audio/decode/codec.h"
#include "audio/decode/pcm_sink.h"
#include "audio/media/media.h"
#include "error/error.h"

namespace halcyra::audio::decode {

// Decodes `source` to its end and hands every sample to `sink`: success after the final
// flush, Stopped when the session stops, else the failure under "reading stream",
// "decoding stream", "unsupported stream format" or "unsupported codec". Bad frames are
// skipped. `extension_hint` ("mp3") helps the media layer's probe.
Result<void> decode_stream(Codec codec, media::ByteSource& source,
                           const std::optional<std::string>& extension_hint, PcmSink& sink);

}  // namespace halcyra::audio::decode
