// images::prepare on a 600 × 600 JPEG held in memory: decode, shrink to 480 and the glow,
// the work of one artwork or logo load apart from the download. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include "images/decode.h"
#include "images/load.h"
#include "support/picture_bytes.h"

namespace {

namespace test_support = halcyra::test_support;

void BM_LoadJpeg600(benchmark::State& state) {
  const bool keep_alpha = state.range(0) != 0;
  const auto jpeg = test_support::encode(test_support::gradient(600, 600), "JPEG", 90);
  for (auto _ : state) {
    auto loaded = halcyra::images::prepare(jpeg, keep_alpha);
    if (!loaded) state.SkipWithError(loaded.error().full().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetLabel(keep_alpha ? "artwork" : "logo");
}

BENCHMARK(BM_LoadJpeg600)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// images::decode of a 2048 × 2048 progressive JPEG whose last scan repeats: 118 repeats
// stay within the scan limit (the longest decode it lets through), 2000 do not (refused
// before decoding). Goal: under a second at the limit.
void BM_DecodeManyScanJpeg(benchmark::State& state) {
  const auto jpeg =
      test_support::many_scan_jpeg(test_support::gradient(2048, 2048), int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(halcyra::images::decode(jpeg));
}

BENCHMARK(BM_DecodeManyScanJpeg)->Arg(118)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
