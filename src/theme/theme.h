#pragma once
// The resolved colours of one theme and how two themes blend.

#include <map>
#include <string>
#include <string_view>

#include "theme/color.h"

namespace halcyra::gui {
class AppContext;
}

namespace halcyra::theme {

struct CurrentTheme;

// A theme's "colors" map from a theme file: key text to colour text.
using Colors = std::map<std::string, std::string, std::less<>>;

struct Theme {
  Hsla background;
  Hsla foreground;
  Hsla muted_foreground;
  Hsla faint_foreground;
  Hsla logo_background;
  Hsla hover_background;
  Hsla border;
  Hsla accent;
  Hsla accent_foreground;
  Hsla yellow;
  Hsla control_background;
  Hsla control_hover_background;
  Hsla raised_background;
  Hsla field_background;
  Hsla menu_background;
  Hsla selection;
  bool is_dark = false;

  // Resolves every colour from a theme's "colors" map, with the built-in fallbacks for keys
  // that are absent or unreadable. Never fails.
  static Theme from_colors(const Colors& colors);
  // Each colour blended from `from` to `to` by t in 0..1; `is_dark` switches at t = 0.5.
  static Theme mix(const Theme& from, const Theme& to, float t);
  // The colours to draw with now: the selected theme, blended from the colours of the last
  // switch while that runs. Main thread only.
  static CurrentTheme current(const gui::AppContext& cx);

  friend bool operator==(const Theme&, const Theme&) = default;
};

struct CurrentTheme {
  Theme theme;
  bool morphing = false;  // a switch blend runs: a drawing caller asks for another frame
};

}  // namespace halcyra::theme
