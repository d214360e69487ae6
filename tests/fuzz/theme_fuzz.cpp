// A theme file. Every theme that reads must resolve to colours in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "theme/theme_file.h"

namespace {

// Every channel, hue included, must be a finite value in [0, 1]; NaN fails the isfinite test and
// aborts.
void check(const halcyra::gui::Hsla& c) {
  for (float v : {c.h, c.s, c.l, c.a})
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::theme;
  // Input that does not parse as a theme file ends the run with no checks.
  const auto file = parse_theme_file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file) return 0;
  for (const ThemeConfig& config : file->themes) {
    // Each theme in the file is resolved from its colour settings, and all sixteen resolved
    // colours in the list below are range-checked. A single colour out of range in any theme
    // aborts the run.
    const Theme theme = Theme::from_colors(config.colors);
    for (const auto& color :
         {theme.background, theme.foreground, theme.muted_foreground, theme.faint_foreground,
          theme.logo_background, theme.hover_background, theme.border, theme.accent,
          theme.accent_foreground, theme.yellow, theme.control_background,
          theme.control_hover_background, theme.raised_background, theme.field_background,
          theme.menu_background, theme.selection})
      check(color);
  }
  return 0;
}
