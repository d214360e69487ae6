/*
 * Builds elements that several views share: icons looked up by their built-in path, a spinner that
 * turns in steps, a station's logo box that falls back to an icon, equalizer bars painted straight
 * as quads, and a one-line text. Only station_logo goes to the image cache, either asking for the
 * logo or only peeking at it. The text's tooltip is decided when it is about to show, by comparing
 * the laid-out text with the full one.
 */
#include "ui/widgets/widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "gui/elements/image.h"
#include "gui/elements/paint.h"
#include "gui/elements/text_leaf.h"
#include "gui/elements/view.h"
#include "images/images.h"
#include "ui/widgets/tooltip.h"

namespace halcyra::ui::widgets {
namespace {

constexpr std::chrono::milliseconds SPINNER_PERIOD{800};
constexpr int SPINNER_STEPS = 8;
constexpr float EQUALIZER_FLOOR = 0.12f;
constexpr float EQUALIZER_BAR_WIDTH = 2;
constexpr float EQUALIZER_BAR_STEP = 3.5f;

}  // namespace

gui::Svg icon(std::string_view name) {
  return gui::svg().path(fmt::format("icons/{}.svg", name));
}

float spinner_rotation(float progress) {
  // The angle is snapped down to whole eighths of a turn. For example, progress 0.3 gives
  // floor(2.4) = 2 eighths, which is 0.25 of a turn or π/2. Progress 1.0 gives a full 2π, which
  // looks the same as 0.
  float step = std::floor(progress * SPINNER_STEPS) / SPINNER_STEPS;
  return step * 2 * std::numbers::pi_v<float>;
}

gui::AnimationElement spinner(gui::ElementId id, gui::Hsla color, float size) {
  gui::Animation turn{.duration = SPINNER_PERIOD};
  // With repeat, x runs from 0 to 1 again in each 800 ms period, so the rotation steps through its
  // eight positions over and over.
  return gui::with_animation(std::move(id), std::move(turn).repeat(), [color, size](float x) {
    return gui::AnyElement(icon("spinner").size(size).text_color(color).with_transformation(
        {.rotation = spinner_rotation(x)}));
  });
}

gui::Div station_logo(const station::Station& station, const theme::Theme& theme, float size,
                      float radius, gui::AppContext& cx, bool load) {
  std::optional<images::Loaded> logo;
  if (station.logo)
    logo = load ? images::get(*station.logo, false, cx) : images::peek(*station.logo, cx);
  gui::Div box = gui::div()
                     .size(size)
                     .flex_none()
                     .overflow_hidden()
                     .rounded(radius)
                     .bg(theme.logo_background)
                     .border(1)
                     .border_color(theme.border)
                     .flex()
                     .items_center()
                     .justify_center();
  // A logo entry without an image counts the same as having no logo. The image is rounded one
  // point less than the box so it fits inside the 1-point border.
  if (logo && logo->image)
    return std::move(box).child(gui::img(logo->image)
                                    .w_full()
                                    .h_full()
                                    .rounded(radius - 1)
                                    .object_fit(gui::ObjectFit::Cover));
  // The fallback icon is 12 points smaller than the box, which leaves 6 points on each side.
  return std::move(box).child(icon("antenna").size(size - 12).text_color(theme.muted_foreground));
}

void paint_equalizer(gui::Bounds bounds, std::span<const float> levels, gui::Hsla color,
                     gui::Window& window) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    float level = std::clamp(levels[i], 0.0f, 1.0f);
    // The level is mapped onto the range from the floor to the full height. Level 0 gives 0.12 H,
    // level 0.5 gives 0.5 × 0.88 + 0.12 = 0.56 H, and level 1 gives H.
    float height = (level * (1 - EQUALIZER_FLOOR) + EQUALIZER_FLOOR) * bounds.size.height;
    // Bar i starts at 3.5 i from the left edge and is 2 wide, so there is a 1.5 gap between bars.
    // Its top is measured up from the bottom edge, so the bars grow upward.
    gui::Bounds bar{
        {bounds.left() + EQUALIZER_BAR_STEP * static_cast<float>(i), bounds.bottom() - height},
        {EQUALIZER_BAR_WIDTH, height}};
    // Plain rectangles: rounding a bar two pixels wide is not worth a path each frame.
    gui::Quad quad;
    quad.bounds = bar;
    quad.background = gui::solid(color);
    window.paint_quad(quad);
  }
}

gui::Div one_line_text(gui::ElementId id, std::string text) {
  // `full` is copied here, before `text` is moved into the child below; that move would leave this
  // capture empty if the order were reversed.
  auto cut_tooltip = [id, full = text](gui::Window& window,
                                       gui::AppContext& cx) -> std::optional<gui::AnyView> {
    const gui::ElementRecord* laid_out = window.element(id);
    // Nothing is shown when the element has no layout record yet, or when the laid-out text equals
    // the full text because nothing was cut.
    if (!laid_out || laid_out->text == full) return std::nullopt;
    return tooltip(full)(window, cx);
  };
  return gui::div()
      .id(id)
      .line_clamp(1)
      .overflow_hidden()
      .text_ellipsis()
      .tooltip(std::move(cut_tooltip))
      .child(gui::text(std::move(text)));
}

}  // namespace halcyra::ui::widgets
