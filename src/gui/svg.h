#pragma once
// An SVG icon from the asset source, drawn at the element's size in its text colour,
// optionally rotated or scaled about its centre. A missing asset draws nothing.

#include <string>
#include <utility>

#include "gui/element.h"
#include "gui/element_id.h"
#include "gui/paint.h"
#include "gui/style.h"

namespace halcyra::gui {

class Svg : public Element, public Styled<Svg> {
 public:
  Style& style() { return style_; }
  Svg&& path(std::string path) {
    path_ = std::move(path);
    return std::move(*this);
  }
  Svg&& with_transformation(Transformation t) {
    transformation_ = t;
    return std::move(*this);
  }
  Svg&& id(ElementId id) {
    id_ = std::move(id);
    return std::move(*this);
  }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  Style style_;
  std::string path_;
  Transformation transformation_;
  std::optional<ElementId> id_;
  Hsla color_;
  struct ElementRecord* record_ = nullptr;
};

inline Svg svg() {
  return Svg();
}

}  // namespace halcyra::gui
