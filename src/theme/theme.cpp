/*
 * Resolves a theme's colour map into a complete Theme. The background decides is_dark, and is_dark
 * then picks the light or dark fallback for every key that is missing or unreadable. The surface
 * colours are derived from the foreground and popover colours at fixed alphas. Theme::mix blends
 * every colour member listed in one table of member pointers.
 */
#include "theme/theme.h"

#include <array>

namespace halcyra::theme {
namespace {

const Hsla WHITE = gui::white();
const Hsla BLACK = gui::black();

// An absent key and a value read_color cannot parse both give nullopt, so either one falls back to
// the default.
std::optional<Hsla> lookup(const Colors& colors, std::string_view key) {
  const auto found = colors.find(key);
  if (found == colors.end()) return std::nullopt;
  return read_color(found->second);
}

Hsla hex(std::string_view text) {
  // This dereferences without checking, and it is used only with the hex literals below.
  return *read_color(text);
}

}  // namespace

Theme Theme::from_colors(const Colors& colors) {
  Theme t;
  t.background = lookup(colors, "background").value_or(Hsla{0, 0, 31.0f / 255.0f, 1});
  // This flag chooses between the light and dark fallbacks in every `pick` below.
  t.is_dark = theme::is_dark(t.background);
  // The light value comes first and the dark value second.
  const auto pick = [dark = t.is_dark](auto light, auto dark_value) {
    return dark ? dark_value : light;
  };

  // A foreground in the background's own luminance class would not contrast: ignore it.
  const auto foreground = lookup(colors, "foreground");
  // For example, on a dark background a dark "foreground" is rejected and white at 0.88 alpha is
  // used instead.
  t.foreground = foreground && theme::is_dark(*foreground) != t.is_dark
                     ? *foreground
                     : pick(with_alpha(BLACK, 0.85f), with_alpha(WHITE, 0.88f));
  t.muted_foreground = lookup(colors, "muted.foreground")
                           .value_or(pick(with_alpha(BLACK, 0.5f), with_alpha(WHITE, 0.55f)));
  // Faint is muted at 55 % of its alpha. With the default dark muted alpha of 0.55, that is about
  // 0.30.
  t.faint_foreground = with_alpha(t.muted_foreground, t.muted_foreground.a * 0.55f);
  t.border =
      lookup(colors, "border").value_or(pick(with_alpha(BLACK, 0.10f), with_alpha(WHITE, 0.10f)));
  t.accent = lookup(colors, "primary.background").value_or(pick(hex("#007AFF"), hex("#0A84FF")));
  t.accent_foreground = lookup(colors, "primary.foreground").value_or(WHITE);
  t.yellow = lookup(colors, "base.yellow").value_or(pick(hex("#FF9500"), hex("#FF9F0A")));
  // Without its own key, the selection is the accent colour, whether read or defaulted, at 0.35
  // alpha.
  t.selection = lookup(colors, "selection.background").value_or(with_alpha(t.accent, 0.35f));

  // Only the popover's hue, saturation and lightness count; every use sets its own alpha.
  const Hsla popover = lookup(colors, "popover.background").value_or(t.background);
  t.logo_background = with_alpha(t.foreground, pick(0.06f, 0.10f));
  t.hover_background = with_alpha(t.foreground, pick(0.06f, 0.08f));
  t.control_background = t.logo_background;
  t.control_hover_background = with_alpha(t.foreground, pick(0.11f, 0.16f));
  // Dark themes raise surfaces with a tint of the foreground, and light themes with the popover
  // colour.
  t.raised_background = pick(with_alpha(popover, 0.85f), with_alpha(t.foreground, 0.20f));
  t.field_background = with_alpha(popover, 0.96f);
  t.menu_background = with_alpha(popover, 0.98f);
  return t;
}

Theme Theme::mix(const Theme& from, const Theme& to, float t) {
  Theme out;
  // Every Hsla member of Theme must appear in this table, or mix leaves that member unblended.
  constexpr std::array fields{
      &Theme::background,
      &Theme::foreground,
      &Theme::muted_foreground,
      &Theme::faint_foreground,
      &Theme::logo_background,
      &Theme::hover_background,
      &Theme::border,
      &Theme::accent,
      &Theme::accent_foreground,
      &Theme::yellow,
      &Theme::control_background,
      &Theme::control_hover_background,
      &Theme::raised_background,
      &Theme::field_background,
      &Theme::menu_background,
      &Theme::selection,
  };
  for (Hsla Theme::*field : fields) out.*field = blend(from.*field, to.*field, t);
  // The flag cannot blend, so it takes the target's value from the midpoint onwards.
  out.is_dark = t < 0.5f ? from.is_dark : to.is_dark;
  return out;
}

}  // namespace halcyra::theme
