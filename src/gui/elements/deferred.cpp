/*
 * Deferred lays its child out in place, but in prepaint hands the window a shared handle to that
 * child with its priority, so the window paints it later; its own paint does nothing. Anchored
 * lays its children out as an absolutely positioned column. In prepaint it shifts them from their
 * laid-out origin to a target point, optionally kept a margin inside the viewport.
 */
#include "gui/elements/deferred.h"

#include <algorithm>

#include "gui/elements/window.h"

namespace halcyra::gui {

LayoutId Deferred::request_layout(Window& window) {
  return child_->request_layout(window);
}

void Deferred::prepaint(Bounds, Window& window) {
  // The child keeps the layout node it was given; a SharedElement later reads its bounds from the
  // layout again when the window prepaints and paints it.
  window.defer_draw(shared_element(child_), priority_);
}

LayoutId Anchored::request_layout(Window& window) {
  std::vector<LayoutId> ids;
  for (AnyElement& child : children_) ids.push_back(child.request_layout(window));
  Style style;
  style.layout.position = Position::Absolute;
  style.layout.display = Display::Flex;
  style.layout.direction = FlexDirection::Column;
  style.layout.align_items = Align::Start;
  return window.request_layout(style, ids);
}

void Anchored::prepaint(Bounds bounds, Window& window) {
  Size window_size = window.viewport_size();
  Point target = position_;
  if (margin_) {
    float m = *margin_;
    // Example: viewport width 800, margin 8, box width 200, position x 700 gives min(700, 592) =
    // 592. The max runs last, so a box too wide for the viewport keeps the left margin.
    target.x = std::min(target.x, window_size.width - m - bounds.size.width);
    target.y = std::min(target.y, window_size.height - m - bounds.size.height);
    target.x = std::max(target.x, m);
    target.y = std::max(target.y, m);
  }
  // The shift is the distance from the laid-out origin to the target; popping it afterwards keeps
  // siblings unshifted.
  window.push_element_offset(target - bounds.origin);
  for (AnyElement& child : children_) child.prepaint(window);
  window.pop_element_offset();
}

void Anchored::paint(Bounds, Window& window) {
  for (AnyElement& child : children_) child.paint(window);
}

}  // namespace halcyra::gui
