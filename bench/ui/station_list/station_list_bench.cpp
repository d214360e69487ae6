// A frame of the stations tab (the root view over all 195 rows) at 350 × 566, offscreen:
// after a change of the player, which draws the list from its cached tree, and after a
// change of the list itself, which builds its rows again.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "assets/assets.h"
#include "gui/elements/view.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/testing/testing.h"
#include "root_rig.h"

namespace halcyra::bench {
namespace {

void BM_StationsTabFrame(benchmark::State& state) {
  const bool list_changed = state.range(0) == 1;
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  RootRig rig(app.cx());
  gui::testing::TestWindow w{app.cx(), {350, 566}, std::make_shared<assets::Assets>()};
  w.show(gui::AnyView(rig.make_root(app.cx(), w.window()), app.cx()));
  app.run_until_parked();
  w.tick();
  const auto list = *rig.root->read(app.cx()).station_list();
  for (auto _ : state) {
    if (list_changed) {
      list.update(app.cx(), [](auto&, auto& cx) { cx.notify(); });
    } else {
      rig.notify_player(app.cx());
    }
    app.run_until_parked();
    if (!w.tick()) state.SkipWithError("no frame");
  }
  state.SetLabel(list_changed ? "list notified: rows built again" : "player notified: list cached");
}
BENCHMARK(BM_StationsTabFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halcyra::bench

int main(int argc, char** argv) {
  halcyra::gui::testing::use_test_fonts();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
