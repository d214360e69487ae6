#pragma once
// The general container: a style, an optional id and children. It paints its shadows,
// background and border, clips when its overflow is hidden or scrolls, and scrolls its
// children by the offset of its scroll handle.

#include <optional>
#include <utility>
#include <vector>

#include "gui/elements/element.h"
#include "gui/elements/element_id.h"
#include "gui/elements/element_input.h"
#include "gui/elements/scroll.h"
#include "gui/elements/style.h"

namespace halcyra::gui {

struct ElementRecord;

class Div : public Element, public Styled<Div>, public Interactive<Div> {
 public:
  Style& style() { return style_; }
  const Style& style() const { return style_; }
  Interactivity& interactivity() { return interactivity_; }
  Div&& id(ElementId id) {
    id_ = std::move(id);
    return std::move(*this);
  }
  const std::optional<ElementId>& element_id() const { return id_; }

  // Takes the element over (moves from it).
  template <typename E>
  Div&& child(E&& element) {
    children_.emplace_back(std::forward<E>(element));
    return std::move(*this);
  }
  Div&& children(std::vector<AnyElement> elements) {
    for (AnyElement& e : elements) children_.push_back(std::move(e));
    return std::move(*this);
  }
  // The container scrolls by this handle's offset and reports its geometry to it.
  Div&& track_scroll(ScrollHandle handle) {
    scroll_ = std::move(handle);
    return std::move(*this);
  }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  Point scroll_offset() const { return scroll_ ? scroll_->offset() : Point{}; }
  Bounds clip_bounds(Bounds bounds) const;
  void paint_contents(Bounds bounds, Window& window, const Style& style);

  Style style_;
  std::optional<ElementId> id_;
  std::vector<AnyElement> children_;
  std::optional<ScrollHandle> scroll_;
  Interactivity interactivity_;
  LayoutId layout_id_ = 0;
  ElementRecord* record_ = nullptr;
  std::vector<bool> culled_;  // of a scroll container: children left out of this frame
};

inline Div div() {
  return Div();
}

}  // namespace halcyra::gui
