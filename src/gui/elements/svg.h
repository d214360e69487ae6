#pragma once
// An SVG icon from the asset source, drawn at the element's size in its text colour,
// optionally rotated or scaled about its centre. A missing asset draws nothing.

#include <string>
#include <utility>

#include "gui/elements/leaf.h"
#include "gui/elements/paint.h"

namespace halcyra::gui {

class Svg : public Leaf<Svg> {
 public:
  Svg&& path(std::string path) {
    path_ = std::move(path);
    return std::move(*this);
  }
  Svg&& with_transformation(Transformation t) {
    transformation_ = t;
    return std::move(*this);
  }

  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  std::string path_;
  Transformation transformation_;
  Hsla color_;
};

inline Svg svg() {
  return Svg();
}

}  // namespace halcyra::gui
