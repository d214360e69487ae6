#pragma once
// A picture (a `RenderImage`) in the element's box, fitted (cover: scaled to fill the box
// keeping its proportions, overflow cut), with the style's corner radii and opacity.

#include <memory>
#include <utility>

#include "gui/element.h"
#include "gui/element_id.h"
#include "gui/paint.h"
#include "gui/render_store.h"
#include "gui/style.h"

namespace halcyra::gui {

class Img : public Element, public Styled<Img> {
 public:
  explicit Img(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
  Style& style() { return style_; }
  Img&& object_fit(ObjectFit fit) {
    fit_ = fit;
    return std::move(*this);
  }
  Img&& id(ElementId id) {
    id_ = std::move(id);
    return std::move(*this);
  }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  Style style_;
  std::shared_ptr<const RenderImage> image_;
  ObjectFit fit_ = ObjectFit::Fill;
  std::optional<ElementId> id_;
  struct ElementRecord* record_ = nullptr;
};

inline Img img(std::shared_ptr<const RenderImage> image) {
  return Img(std::move(image));
}

}  // namespace halcyra::gui
