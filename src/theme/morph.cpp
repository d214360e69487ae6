/*
 * Computes the theme to draw with now. Theme::current takes the selected bundled theme and the
 * optional Morph global, and blend_at mixes from Morph::from to that theme along an eased curve
 * for MORPH_SECONDS, reporting whether the blend is still running.
 */
#include "theme/morph.h"

#include "gui/runtime/clock.h"
#include "gui/runtime/context.h"
#include "theme/bundled.h"

namespace halcyra::theme {

float ease_in_out(float p) {
  // The curve is symmetric about 0.5. For example, p 0.25 gives 0.125, and p 0.75 gives rest 0.5
  // and so 1 − 0.125 = 0.875.
  if (p < 0.5f) return 2.0f * p * p;
  const float rest = 2.0f - 2.0f * p;
  return 1.0f - rest * rest / 2.0f;
}

CurrentTheme blend_at(const Theme& selected, const Morph* morph, gui::TimePoint now) {
  if (!morph) return {selected, false};
  // For example, 0.175 s after the switch, p is 0.5 and the mix factor is ease_in_out(0.5) = 0.5.
  const float p = gui::seconds_since(morph->start, now) / MORPH_SECONDS;
  if (p >= 1.0f) return {selected, false};
  return {Theme::mix(morph->from, selected, ease_in_out(p)), true};
}

CurrentTheme Theme::current(const gui::AppContext& cx) {
  // The selection is read again on every call. If the selected theme changes during a blend, the
  // remaining blend heads to the new theme from the same `from`.
  return blend_at(BundledTheme::selected(cx).theme, cx.try_global<Morph>(), cx.now());
}

}  // namespace halcyra::theme
