// settings::decode on a 1 MiB file: unknown keys holding empty objects, and many distinct
// unknown keys, the shapes that cost a reader that looks back at earlier siblings or keys
// most. Goal: a few milliseconds, growing linearly with the file.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "settings/codec.h"

namespace {

constexpr std::size_t FILE_SIZE = 1'048'576;

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto settings = halcyra::settings::decode(bytes);
    if (!settings) state.SkipWithError(settings.error().full().c_str());
    benchmark::DoNotOptimize(settings);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}

void BM_DecodeEmptyObjects(benchmark::State& state) {
  std::string bytes = R"({"search_query":"jazz","x":[{})";
  while (bytes.size() + 5 < FILE_SIZE) bytes += ",{}";
  decode(state, bytes + "]}");
}

void BM_DecodeDistinctKeys(benchmark::State& state) {
  std::string bytes = R"({"search_query":"jazz")";
  for (int key = 0; bytes.size() + 16 < FILE_SIZE; ++key) bytes += fmt::format(",\"k{}\":0", key);
  decode(state, bytes + "}");
}

BENCHMARK(BM_DecodeEmptyObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDistinctKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
