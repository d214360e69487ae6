#pragma once
// A picture (a `RenderImage`) in the element's box, fitted (cover: scaled to fill the box
// keeping its proportions, overflow cut), with the style's corner radii and opacity.

#include <memory>
#include <utility>

#include "gui/elements/leaf.h"
#include "gui/elements/paint.h"
#include "gui/elements/render_store.h"

namespace halcyra::gui {

class Img : public Leaf<Img> {
 public:
  explicit Img(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
  Img&& object_fit(ObjectFit fit) {
    fit_ = fit;
    return std::move(*this);
  }

  void prepaint(Bounds bounds, Window& window) override { start_record(bounds, window); }
  void paint(Bounds bounds, Window& window) override;

 private:
  std::shared_ptr<const RenderImage> image_;
  ObjectFit fit_ = ObjectFit::Fill;
};

inline Img img(std::shared_ptr<const RenderImage> image) {
  return Img(std::move(image));
}

}  // namespace halcyra::gui
