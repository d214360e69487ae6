// images::prepare on a 600 × 600 JPEG held in memory: decode, shrink to 480 and the glow,
// the work of one artwork or logo load apart from the download. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include "images/load.h"
#include "images/picture_bytes.h"

namespace {

void BM_LoadJpeg600(benchmark::State& state) {
  const bool keep_alpha = state.range(0) != 0;
  const auto jpeg =
      halcyra::images::fixtures::encode(halcyra::images::fixtures::gradient(600, 600), "JPEG", 90);
  for (auto _ : state) {
    auto loaded = halcyra::images::prepare(jpeg, keep_alpha);
    if (!loaded) state.SkipWithError(loaded.error().full().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetLabel(keep_alpha ? "artwork" : "logo");
}

BENCHMARK(BM_LoadJpeg600)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
