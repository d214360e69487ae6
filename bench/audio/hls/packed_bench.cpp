// Decoding of a packed-audio segment handed to the AAC decoder in one piece, as the HLS
// player does: bytes per second at 1, 4 and 16 MiB. A constant rate means time linear in
// the segment's size.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/decode/aac_decoder.h"
#include "support/hls_media.h"
#include "support/ts_writer.h"

namespace {

using namespace halcyra;

std::string adts_of_size(std::size_t size) {
  static const std::vector<std::string> frames =
      test_support::split_adts(test_support::ffmpeg_adts(10.0));
  std::string out;
  while (out.size() < size)
    for (const auto& frame : frames) out += frame;
  return out;
}

void BM_PackedSegment(benchmark::State& state) {
  const std::string segment = adts_of_size(static_cast<std::size_t>(state.range(0)) << 20);
  const auto bytes = std::as_bytes(std::span(segment));
  for (auto _ : state) {
    auto [tx, rx] = sync::bounded<audio::decode::Chunk>(100'000);
    audio::decode::PcmSink sink(std::move(tx), std::make_shared<std::atomic<bool>>(false));
    auto decoder = audio::decode::AacDecoder::open();
    if (!decoder || !decoder->feed(bytes, sink)) {
      state.SkipWithError("decoding failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}
BENCHMARK(BM_PackedSegment)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
