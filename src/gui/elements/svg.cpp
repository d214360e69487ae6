/*
 * Prepaint resolves the colour from the inherited text style merged with the element's own; paint
 * draws the asset in that colour under the element's opacity.
 */
#include "gui/elements/svg.h"

namespace halcyra::gui {

void Svg::prepaint(Bounds bounds, Window& window) {
  TextStyle text = window.text_style();
  style_.text.apply_to(text);
  color_ = text.color;
  if (ElementRecord* record = start_record(bounds, window)) record->text_color = color_;
}

void Svg::paint(Bounds bounds, Window& window) {
  OpacityScope faded(window, style_.opacity);
  if (record_) window.note_painted(*record_, bounds);
  window.paint_svg(path_, bounds, color_, transformation_);
}

}  // namespace halcyra::gui
