/*
 * Paints an Img inside an opacity scope; a started record is noted even without an image, which
 * then draws nothing.
 */
#include "gui/elements/image.h"

namespace halcyra::gui {

void Img::paint(Bounds bounds, Window& window) {
  OpacityScope faded(window, style_.opacity);
  if (record_) window.note_painted(*record_, bounds, image_ != nullptr);
  if (image_) window.paint_image(bounds, style_.radii, *image_, fit_);
}

}  // namespace halcyra::gui
