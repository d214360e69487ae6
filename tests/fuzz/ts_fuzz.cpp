// Whole packets, then the rest as one packet of the wrong size, then the end of the segment.

#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/hls/ts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::audio::hls;
  const auto bytes = std::as_bytes(std::span(data, size));
  TsDemuxer demuxer;
  std::size_t at = 0;
  for (; at + TS_PACKET_SIZE <= bytes.size(); at += TS_PACKET_SIZE) {
    demuxer.push(bytes.subspan(at, TS_PACKET_SIZE));
  }
  demuxer.push(bytes.subspan(at));
  if (size >= 2) demuxer.take(static_cast<std::uint16_t>(((data[0] & 0x1F) << 8) | data[1]));
  demuxer.finish();
  return 0;
}
