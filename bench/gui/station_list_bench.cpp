// A frame of a station list of 200 rows, built, laid out and painted at 350 × 566 into an
// offscreen image.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "gui/elements/test_assets.h"
#include "gui/testing.h"
#include "station_list.h"

namespace halcyra::gui {
namespace {

void BM_StationListFrame(benchmark::State& state) {
  const bool warm = state.range(0) == 1;
  testing::OffscreenRender r({350, 566}, 1, std::make_shared<testing::TestAssets>());
  ScrollHandle handle;
  const auto titles = bench::sample_titles(200);
  r.render(bench::station_list(handle, titles));
  for (auto _ : state) {
    if (!warm) r.window().text_system().set_system_font_family(testing::TEST_FONT_FAMILY);
    r.render(bench::station_list(handle, titles));
  }
  state.SetLabel(warm ? "text cache warm" : "text cache cold");
}
BENCHMARK(BM_StationListFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halcyra::gui

int main(int argc, char** argv) {
  halcyra::gui::testing::use_test_fonts();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
