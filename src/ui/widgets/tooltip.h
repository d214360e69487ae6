#pragma once
// Tooltips of the interface: a small inverted box holding a text, fading in over 150 ms
// each time it is shown.

#include <string>

#include "gui/elements/element.h"
#include "gui/elements/window.h"
#include "gui/elements/window_input.h"
#include "gui/runtime/clock.h"
#include "gui/runtime/context.h"

namespace halcyra::ui::widgets {

// How long a tooltip takes to fade in, in seconds.
inline constexpr float TOOLTIP_FADE_SECONDS = 0.15f;
// The widest a tooltip grows before its text wraps.
inline constexpr float TOOLTIP_MAX_WIDTH = 280;

// The view of one shown tooltip; its root element has the id "tooltip".
struct Tooltip {
  std::string text;
  gui::TimePoint created;

  // Draws the box in the current theme's inverted colours, asking for frames while it fades.
  gui::AnyElement render(gui::Window& window, gui::Context<Tooltip>& cx);
};

// A builder for an element's tooltip: each showing makes a new Tooltip with `text`.
gui::Interaction::TooltipBuilder tooltip(std::string text);

}  // namespace halcyra::ui::widgets
