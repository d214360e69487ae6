// A frame of a station list: 200 rows shaped like the real ones (logo box with an icon, a
// name and a country on the first line, a title cut with "…" on the second), built, laid
// out and painted at 350 × 566 into an offscreen image.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

#include "gui/div.h"
#include "gui/elements/test_assets.h"
#include "gui/svg.h"
#include "gui/testing.h"

namespace halcyra::gui {
namespace {

const Hsla FOREGROUND = black().alpha_times(0.85f);
const Hsla MUTED = black().alpha_times(0.5f);
const Hsla FAINT = black().alpha_times(0.275f);
const Hsla LOGO = black().alpha_times(0.06f);
const Hsla BORDER = black().alpha_times(0.1f);

AnyElement row(int i) {
  std::string url = "https://stream.example/" + std::to_string(i);
  std::string title = i % 2
                          ? "Artist " + std::to_string(i) + " - A song whose title is much too long"
                          : "Short title";
  return div()
      .id(ElementId(url).child("All stations"))
      .flex()
      .flex_row()
      .items_center()
      .gap(12)
      .py(3)
      .px(6)
      .rounded(10)
      .flex_none()
      .child(div()
                 .size(30)
                 .flex_none()
                 .overflow_hidden()
                 .rounded(8)
                 .bg(LOGO)
                 .border(1)
                 .border_color(BORDER)
                 .flex()
                 .items_center()
                 .justify_center()
                 .child(svg().path("icons/ring.svg").size(18).text_color(MUTED)))
      .child(div()
                 .flex_1()
                 .min_w(0)
                 .flex()
                 .flex_col()
                 .gap(2)
                 .child(div()
                            .flex()
                            .flex_row()
                            .gap(6)
                            .text_size(13)
                            .child(div().flex_shrink().min_w(0).truncate().font_weight(600).child(
                                "Station number " + std::to_string(i)))
                            .child(div().flex_shrink().min_w(0).truncate().text_color(FAINT).child(
                                "Country")))
                 .child(div()
                            .id(ElementId(url).child("now-playing"))
                            .truncate()
                            .text_size(12)
                            .text_color(MUTED)
                            .child(std::move(title))));
}

AnyElement station_list(const ScrollHandle& handle) {
  Div list = div()
                 .id("stations")
                 .size_full()
                 .overflow_y_scroll()
                 .track_scroll(handle)
                 .flex()
                 .flex_col()
                 .gap(6)
                 .pt(4)
                 .px(10)
                 .pb(10);
  for (int i = 0; i < 200; ++i) list.child(row(i));
  return div()
      .size_full()
      .pt(50)
      .bg(white())
      .text_color(FOREGROUND)
      .text_size(13)
      .flex()
      .flex_col()
      .child(div().relative().flex_1().min_h(0).child(std::move(list)));
}

void BM_StationListFrame(benchmark::State& state) {
  const bool warm = state.range(0) == 1;
  testing::OffscreenRender r({350, 566}, 1, std::make_shared<testing::TestAssets>());
  ScrollHandle handle;
  r.render(station_list(handle));
  for (auto _ : state) {
    if (!warm) r.window().text_system().set_system_font_family(testing::TEST_FONT_FAMILY);
    r.render(station_list(handle));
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
