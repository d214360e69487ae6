// Cost of one `StreamSource::next` with the level meter, in ns per sample (goal: at most
// 10 ns), for chunks of music-like audio and for the silence played while prebuffering.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>

#include "audio/source/stream_source.h"

namespace {

using namespace halcyra;
using audio::decode::Chunk;

// A tenth of a second of a few tones, as the stream thread hands it over.
Chunk tenth_of_a_second(std::uint32_t rate, std::uint16_t channels) {
  Chunk chunk{std::vector<float>(rate / 10 * channels), rate, channels};
  for (std::size_t i = 0; i < chunk.samples.size(); ++i) {
    const double t = static_cast<double>(i / channels) / rate;
    chunk.samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 110 * t) +
                                          0.2 * std::sin(2 * std::numbers::pi * 880 * t) +
                                          0.1 * std::sin(2 * std::numbers::pi * 5'000 * t));
  }
  return chunk;
}

// Shown as seconds per sample with an SI prefix ("4.3n" is 4.3 ns).
void report_per_sample(benchmark::State& state, std::size_t samples) {
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NextOverChunks(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto channels = static_cast<std::uint16_t>(state.range(1));
  const Chunk model = tenth_of_a_second(rate, channels);
  auto [sender, receiver] = halcyra::sync::bounded<Chunk>(audio::decode::CHUNK_CHANNEL_CAPACITY);
  for (std::size_t i = 0; i < audio::source::StreamSource::PREBUFFER_CHUNKS; ++i)
    (void)sender.send_timeout(model, {});
  audio::source::StreamSource source(std::move(receiver),
                                     std::make_shared<audio::source::Status>());

  std::size_t samples = 0;
  float sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < model.samples.size(); ++i) {
      float sample;
      source.next(sample);
      sum += sample;
    }
    samples += model.samples.size();
    // Keeping the channel topped up and freeing played buffers is the other threads' work.
    state.PauseTiming();
    (void)sender.send_timeout(model, {});
    source.reclaim();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  report_per_sample(state, samples);
}
BENCHMARK(BM_NextOverChunks)->Args({44'100, 2})->Args({48'000, 2})->Args({22'050, 1});

void BM_NextWhilePrebuffering(benchmark::State& state) {
  auto [sender, receiver] = halcyra::sync::bounded<Chunk>(audio::decode::CHUNK_CHANNEL_CAPACITY);
  audio::source::StreamSource source(std::move(receiver),
                                     std::make_shared<audio::source::Status>());
  constexpr std::size_t SAMPLES = 44'100 * 2 / 10;
  std::size_t samples = 0;
  float sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < SAMPLES; ++i) {
      float sample;
      source.next(sample);
      sum += sample;
    }
    samples += SAMPLES;
  }
  benchmark::DoNotOptimize(sum);
  report_per_sample(state, samples);
}
BENCHMARK(BM_NextWhilePrebuffering);

}  // namespace

BENCHMARK_MAIN();
