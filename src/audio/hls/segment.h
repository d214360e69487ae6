#pragma once
// What a downloaded segment holds: a transport stream, or packed audio behind an ID3 tag.

#include <cstddef>
#include <functional>
#include <span>

#include "audio/hls/ts.h"
#include "error/error.h"

namespace halcyra::audio::hls {

// True when the segment starts with the transport-stream sync byte.
bool is_transport_stream(std::span<const std::byte> segment);

// Demultiplexes a whole segment with a fresh demultiplexer: every whole packet in order (a
// shorter rest is ignored), then what it still holds at the end. Stops at the first failure
// of `on_pes` and returns it.
Result<void> demux_segment(std::span<const std::byte> segment,
                           const std::function<Result<void>(Pes)>& on_pes);

}  // namespace halcyra::audio::hls
