/*
 * Lays out an SVG icon with its style, takes its colour from the inherited text style during
 * prepaint, and paints it with its own opacity applied.
 */
#include "gui/svg.h"

#include "gui/window.h"

namespace halcyra::gui {

LayoutId Svg::request_layout(Window& window) {
  return window.request_layout(style_, {});
}

void Svg::prepaint(Bounds bounds, Window& window) {
  TextStyle text = window.text_style();
  style_.text.apply_to(text);
  color_ = text.color;
  if (id_) {
    record_ = &window.push_record(*id_, bounds);
    record_->text_color = color_;
    window.pop_record();
  }
}

void Svg::paint(Bounds bounds, Window& window) {
  bool faded = style_.opacity != 1;
  if (faded) window.push_opacity(style_.opacity);
  // The record kept from prepaint gets its visible area, opacity and whether it was drawn, so
  // prepaint must run before paint.
  if (record_) {
    record_->visible_bounds = bounds.intersect(window.content_mask());
    record_->opacity = window.opacity();
    record_->drawn = window.visible(bounds);
  }
  window.paint_svg(path_, bounds, color_, transformation_);
  if (faded) window.pop_opacity();
}

}  // namespace halcyra::gui
