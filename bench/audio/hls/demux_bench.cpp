// Demultiplexing speed of transport-stream segments, in bytes of TS per second on one core.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "audio/hls/ts.h"
#include "support/ts_writer.h"

namespace {

using namespace halcyra;

// About 4 MB of TS: audio PES of 2 KiB each (a few ADTS frames) and a timed-ID3 PES per 50.
std::string make_segment() {
  test_support::TsSegmentWriter writer;
  std::string frame(2048, '\0');
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i * 31 + 7);
  for (std::uint64_t n = 0; writer.bytes().size() < 4'000'000; ++n) {
    writer.audio(frame, n * 1920);
    if (n % 50 == 0) writer.id3("ID3-tag-of-some-length-like-a-real-title", n * 1920);
  }
  return writer.bytes();
}

void BM_DemuxSegment(benchmark::State& state) {
  const std::string segment = make_segment();
  const auto bytes = std::as_bytes(std::span(segment));
  std::size_t payload = 0;
  for (auto _ : state) {
    audio::hls::TsDemuxer demuxer;
    for (std::size_t at = 0; at + audio::hls::TS_PACKET_SIZE <= bytes.size();
         at += audio::hls::TS_PACKET_SIZE) {
      for (auto& pes : demuxer.push(bytes.subspan(at, audio::hls::TS_PACKET_SIZE)))
        payload += pes.payload.size();
    }
    for (auto& pes : demuxer.finish()) payload += pes.payload.size();
    benchmark::DoNotOptimize(payload);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * segment.size()));
}
BENCHMARK(BM_DemuxSegment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
