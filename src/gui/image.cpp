/*
 * Lays out, records and paints an image element. prepaint registers a record only for elements
 * with an id, and paint then fills that record with the visible part, the opacity and whether
 * anything was drawn, before drawing the image with the style's radii and fit.
 */
#include "gui/image.h"

#include "gui/window.h"

namespace halcyra::gui {

LayoutId Img::request_layout(Window& window) {
  return window.request_layout(style_, {});
}

void Img::prepaint(Bounds bounds, Window& window) {
  if (!id_) return;
  // The record is popped at once, so it has no child records.
  record_ = &window.push_record(*id_, bounds);
  window.pop_record();
}

void Img::paint(Bounds bounds, Window& window) {
  bool faded = style_.opacity != 1;
  if (faded) window.push_opacity(style_.opacity);
  if (record_) {
    record_->visible_bounds = bounds.intersect(window.content_mask());
    record_->opacity = window.opacity();
    record_->drawn = image_ && window.visible(bounds);
  }
  if (image_) window.paint_image(bounds, style_.radii, *image_, fit_);
  if (faded) window.pop_opacity();
}

}  // namespace halcyra::gui
