#pragma once
// The round toggle button (pressed in on a spring, its icon popping when it changes) and the
// on/off switch (its knob sliding on a spring). Each keeps keyed element state under its id,
// so ids must be unique in their window.

#include <string>

#include "gui/elements/div.h"
#include "gui/elements/svg.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "theme/theme.h"
#include "ui/widgets/spring.h"

namespace halcyra::ui::widgets {

// Scale of a round button while it is held down.
inline constexpr float PRESSED_SCALE = 0.86f;
// Icon scale a changed icon pops from.
inline constexpr float ICON_POP_FROM = 0.5f;

// Keyed state of one round button, under "{id}-springs".
struct ButtonSprings {
  std::string icon_key;  // the icon key drawn last
  SpringValue scale = SpringValue::at_rest(1);
  SpringValue icon_pop = SpringValue::at_rest(1);
};

// A 30 × 30 box with element id and hover group `id`, holding a disc in the accent colour
// when active and the control colours otherwise, with `icon` (sized and coloured by the
// caller) inside. Left presses shrink it; the caller adds the click handler and any tooltip.
// The disc has the id `id` / "disc".
gui::Div toggle_round_button(const std::string& id, const std::string& icon_key, gui::Svg icon,
                             bool active, const theme::Theme& theme, gui::Window& window,
                             gui::AppContext& cx);

// A 32 × 18 track with element id `id`, accent when on, holding a white knob (id `id` /
// "knob") that slides to the on or off end. The caller adds the click handler. Named with a
// trailing underscore because `switch` is a keyword.
gui::Div switch_(const std::string& id, bool on, const theme::Theme& theme, gui::Window& window,
                 gui::AppContext& cx);

}  // namespace halcyra::ui::widgets
