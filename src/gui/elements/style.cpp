/*
 * Defines the stock shadow presets and how an element's text refinement is tested for emptiness
 * and laid over an inherited text style.
 */
#include "gui/elements/style.h"

namespace halcyra::gui {

std::vector<BoxShadow> small_shadow() {
  Hsla shade = black().alpha_times(0.1f);
  // Both layers share one shade; the second is tighter, with its spread pulled in by one point.
  return {{shade, {0, 1}, 3, 0}, {shade, {0, 1}, 2, -1}};
}

std::vector<BoxShadow> large_shadow() {
  Hsla shade = black().alpha_times(0.1f);
  return {{shade, {0, 10}, 15, -3}, {shade, {0, 4}, 6, -4}};
}

bool TextStyleRefinement::empty() const {
  // Empty only when no property at all is set; an element with an empty refinement changes nothing
  // in the style it inherits.
  return !font_family && !font_size && !font_weight && !italic && !color && !line_height &&
         !align && !underline && !white_space && !ellipsis && !line_clamp;
}

void TextStyleRefinement::apply_to(TextStyle& style) const {
  // Each set property overwrites the inherited value; unset ones leave the parent's value in
  // place.
  if (font_family) style.font_family = *font_family;
  if (font_size) style.font_size = *font_size;
  if (font_weight) style.font_weight = *font_weight;
  if (italic) style.italic = *italic;
  if (color) style.color = *color;
  if (line_height) style.line_height = *line_height;
  if (align) style.align = *align;
  if (underline) style.underline = *underline;
  if (white_space) style.white_space = *white_space;
  if (ellipsis) style.ellipsis = *ellipsis;
  if (line_clamp) style.line_clamp = *line_clamp;
}

}  // namespace halcyra::gui
