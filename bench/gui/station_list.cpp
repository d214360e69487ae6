/*
 * Builds the element tree that the station-list benchmarks draw. sample_titles makes the titles,
 * alternating short and overlong ones. station_list puts one row per title into a vertically
 * scrolling column that follows the given handle, and places that column under a white panel with
 * a 50-point top gap. Each row has a logo box with a ring icon, a bold station name and a country
 * on one line, and the title below them. The rows share fixed shades of black that differ only in
 * alpha.
 */
#include "station_list.h"

#include "gui/svg.h"

namespace halcyra::gui::bench {

namespace {

// Text and decoration shades come from black with falling alpha: 0.85 for text, 0.5 for muted,
// 0.275 for faint, 0.1 for borders and 0.06 for the logo fill.
const Hsla FOREGROUND = black().alpha_times(0.85f);
const Hsla MUTED = black().alpha_times(0.5f);
const Hsla FAINT = black().alpha_times(0.275f);
const Hsla LOGO = black().alpha_times(0.06f);
const Hsla BORDER = black().alpha_times(0.1f);

// Index i sets the station number and the made-up URL, which serves only as the base for this
// row's ids. "All stations" and "now-playing" keep the row's id and the title's id apart. The name
// and country use flex_shrink with min_w(0) so both can shrink below their text width and
// truncate.
AnyElement row(int i, std::string title) {
  std::string url = "https://stream.example/" + std::to_string(i);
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

}  // namespace

// Odd indices get the long title and even ones "Short title", so a count of 4 gives short, long,
// short, long.
std::vector<std::string> sample_titles(int count) {
  std::vector<std::string> titles;
  titles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    titles.push_back(i % 2
                         ? "Artist " + std::to_string(i) + " - A song whose title is much too long"
                         : "Short title");
  return titles;
}

// Each title's position in the span becomes its row's station number.
AnyElement station_list(const ScrollHandle& handle, std::span<const std::string> titles) {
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
  for (std::size_t i = 0; i < titles.size(); ++i) list.child(row(static_cast<int>(i), titles[i]));
  // The flex_1 wrapper's min_h(0) lets it shrink to the height under the 50-point top gap, so the
  // list scrolls inside it instead of growing the panel.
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

}  // namespace halcyra::gui::bench
