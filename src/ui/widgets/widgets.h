#pragma once
// Element builders that several views share, and the title bar's height: an icon, a spinner,
// a station's logo box, equalizer bars and a one-line text that shows its whole text in a
// tooltip when cut.
// Called while a view renders, on the main thread; sizes are logical points.

#include <span>
#include <string>
#include <string_view>

#include "gui/elements/animation.h"
#include "gui/elements/color.h"
#include "gui/elements/div.h"
#include "gui/elements/element_id.h"
#include "gui/elements/svg.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "station/station.h"
#include "theme/theme.h"

namespace halcyra::ui::widgets {

// The height of the window's own title bar, which the root draws over every tab: a tab's
// content starts below it.
inline constexpr float TITLE_BAR_HEIGHT = 50;

// The built-in icon "icons/{name}.svg", drawn in the element's text colour; the caller
// sets its size and colour.
gui::Svg icon(std::string_view name);

// The "spinner" icon, size × size in `color`, turning in eight steps per 0.8 s while shown.
gui::AnimationElement spinner(gui::ElementId id, gui::Hsla color, float size);

// The rotation of the spinner at `progress` (0..1) through its turn: whole eighths only.
float spinner_rotation(float progress);

// A size × size box with the station's logo (flattened onto white), or the antenna icon
// while there is none: no logo address, still loading or failed. With `load` false, a logo
// not loaded yet is not asked for (a row out of view).
gui::Div station_logo(const station::Station& station, const theme::Theme& theme, float size,
                      float radius, gui::AppContext& cx, bool load = true);

// Paints a bar per level standing on the bottom of `bounds`, 3.5 apart, each as high
// as its level (clamped to 0..1) allows above a floor of 12 % of the height.
void paint_equalizer(gui::Bounds bounds, std::span<const float> levels, gui::Hsla color,
                     gui::Window& window);

// `text` on one line in the inherited font, cut with "…" when too long; only then does the
// box with `id` show the whole text in a tooltip.
gui::Div one_line_text(gui::ElementId id, std::string text);

}  // namespace halcyra::ui::widgets
