/*
 * Draws a tooltip view that fades in from the moment it was made, and wraps a text into a builder
 * that makes a new Tooltip entity each time the tooltip is shown, so every showing starts its fade
 * again. While the fade runs, render notifies its own context and asks the window for another
 * frame, so it is drawn again until the opacity reaches 1.
 */
#include "ui/widgets/tooltip.h"

#include <algorithm>
#include <chrono>

#include "gui/elements/div.h"
#include "gui/elements/view.h"
#include "theme/color.h"
#include "theme/theme.h"

namespace halcyra::ui::widgets {
namespace {

// Fade progress 0..1 since `created`; a clock reading earlier counts as no time passed.
float fade_progress(gui::TimePoint created, gui::TimePoint now) {
  return std::min(gui::seconds_since(created, now) / TOOLTIP_FADE_SECONDS, 1.0f);
}

}  // namespace

gui::AnyElement Tooltip::render(gui::Window& window, gui::Context<Tooltip>& cx) {
  theme::CurrentTheme current = theme::Theme::current(cx);
  // A theme change in progress needs frames of its own, even after the fade is over.
  if (current.morphing) window.request_animation_frame();
  float f = fade_progress(created, cx.now());
  if (f < 1) {
    cx.notify();
    window.request_animation_frame();
  }
  // The opacity eases out as 1 − (1 − f)³: f = 0 gives 0, f = 0.5 gives 1 − 0.125 = 0.875, and f =
  // 1 gives 1.
  float rest = 1 - f;
  return gui::div()
      .id("tooltip")
      .max_w(TOOLTIP_MAX_WIDTH)
      .px(7)
      .py(3)
      .rounded(5)
      .bg(theme::with_alpha(current.theme.foreground, 1))
      .text_size(11)
      .text_color(current.theme.background)
      .opacity(1 - rest * rest * rest)
      .child(text);
}

gui::Interaction::TooltipBuilder tooltip(std::string text) {
  return
      [text = std::move(text)](gui::Window&, gui::AppContext& cx) -> std::optional<gui::AnyView> {
        // The tooltip keeps its own copy of the text and the current time as `created`, which is
        // where its fade starts.
        auto view = cx.new_entity<Tooltip>([&] { return Tooltip{text, cx.now()}; });
        return gui::AnyView(std::move(view), cx);
      };
}

}  // namespace halcyra::ui::widgets
