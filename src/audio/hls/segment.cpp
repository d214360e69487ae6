/*
 * Tells transport streams from packed audio by their first byte. It feeds a segment's whole
 * packets through a fresh TsDemuxer and hands each finished PES to the callback in order.
 */
#include "audio/hls/segment.h"

namespace halcyra::audio::hls {

bool is_transport_stream(std::span<const std::byte> segment) {
  return !segment.empty() && segment.front() == TS_SYNC_BYTE;
}

Result<void> demux_segment(std::span<const std::byte> segment,
                           const std::function<Result<void>(Pes)>& on_pes) {
  // When the callback fails, the rest of that batch and all later packets are skipped.
  const auto hand_over = [&](std::vector<Pes> done) -> Result<void> {
    for (Pes& pes : done) {
      if (auto handled = on_pes(std::move(pes)); !handled) return handled;
    }
    return {};
  };
  TsDemuxer demuxer;
  for (std::size_t at = 0; at + TS_PACKET_SIZE <= segment.size(); at += TS_PACKET_SIZE) {
    if (auto handled = hand_over(demuxer.push(segment.subspan(at, TS_PACKET_SIZE))); !handled) {
      return handled;
    }
  }
  return hand_over(demuxer.finish());
}

}  // namespace halcyra::audio::hls
