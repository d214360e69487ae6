#pragma once
// The unit of decoded audio that the stream thread hands to the output.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halcyra::audio::decode {

// Interleaved 32-bit float samples handed from the stream thread to the sample source.
// At least a tenth of a second long, except a stream's last chunk and one handed over
// before a change of sample rate or channel count.
struct Chunk {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

// Capacity of the bounded chunk channel between the stream thread and the sample source.
inline constexpr std::size_t CHUNK_CHANNEL_CAPACITY = 30;

}  // namespace halcyra::audio::decode
