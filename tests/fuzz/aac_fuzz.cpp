// ADTS bytes fed to AacDecoder in pieces. The first byte seeds the piece sizes (1 to 256
// bytes); the rest is the stream. Fed whole or in pieces, less than 1 MiB never fails, and
// every sample is a finite value in range. (Which frames of a damaged stream survive depends
// on where the library loses sync, so the two need not give the same samples.)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "audio/decode/aac_decoder.h"
#include "sync/bounded.h"

namespace {

using namespace halcyra;
using audio::decode::Chunk;

// True when a feed failed. `splits` 0 feeds the stream whole; any other value picks a
// sequence of piece sizes.
bool decode_fails(std::span<const std::byte> stream, std::uint8_t splits) {
  auto [tx, rx] = sync::bounded<Chunk>(4096);
  audio::decode::PcmSink sink(std::move(tx), std::make_shared<std::atomic<bool>>(false));
  auto decoder = audio::decode::AacDecoder::open();
  if (!decoder) std::abort();
  bool failed = false;
  std::uint32_t state = splits;
  while (!stream.empty() && !failed) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece =
        splits == 0 ? stream.size() : std::min<std::size_t>(1 + (state >> 16) % 256, stream.size());
    failed = !decoder->feed(stream.first(piece), sink);
    stream = stream.subspan(piece);
  }
  if (!sink.flush()) std::abort();
  while (auto chunk = rx.try_recv()) {
    if (chunk->channels == 0 || chunk->channels > 2 || chunk->sample_rate == 0) std::abort();
    for (float s : chunk->samples)
      if (!std::isfinite(s) || s < -1.0f || s >= 1.0f) std::abort();
  }
  return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto stream = std::as_bytes(std::span(data + 1, size - 1));
  if (decode_fails(stream, 0) || decode_fails(stream, static_cast<std::uint8_t>(data[0] | 1)))
    std::abort();
  return 0;
}
