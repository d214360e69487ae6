// TextSystem::shape_line on one long line, as the search field shapes its text at every
// paint: 4000 characters (the most the field keeps) and 100,000. Goal: linear in the length,
// a few milliseconds at 4000.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

#include "gui/elements/text.h"
#include "gui/testing/testing.h"

namespace {

void BM_ShapeLine(benchmark::State& state) {
  const std::string text(std::size_t(state.range(0)), 'a');
  const halcyra::gui::TextRun run{
      text.size(), halcyra::gui::Font{halcyra::gui::testing::TEST_FONT_FAMILY, 400, false},
      halcyra::gui::black(), std::nullopt, std::nullopt};
  for (auto _ : state) {
    halcyra::gui::TextSystem system;  // nothing cached between rounds
    benchmark::DoNotOptimize(system.shape_line(text, 15, std::span(&run, 1)));
  }
}

BENCHMARK(BM_ShapeLine)->Arg(4000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  halcyra::gui::testing::use_test_fonts();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
