#pragma once
// Overlay views: a view drawn above what comes before it, in a box that fills its parent,
// laid out on its own. A frame that only overlays asked for (each by notifying, or by asking
// for animation frames) renders, lays out and paints just them, where the last frame placed
// them, over what that frame painted: nothing else in the window is rendered, laid out or
// prepared for it. An overlay's tree only paints: it takes no input, has no element
// ids that queries read and defers nothing. Inside a cached view it is drawn with the rest.

#include <functional>
#include <memory>
#include <utility>

#include "gui/elements/view.h"

namespace halcyra::gui {

class OverlayView : public Element {
 public:
  template <View V>
  OverlayView(Entity<V> entity, AppContext cx)
      : entity_id_(entity.id()),
        state_(std::make_shared<State>(view_renderer(std::move(entity), cx))) {}

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  struct State {
    explicit State(std::function<AnyElement(Window&)> render) : render(std::move(render)) {}
    void render_tree(Window& window);
    void prepaint(Bounds bounds, Window& window);
    void paint(Window& window);

    std::function<AnyElement(Window&)> render;
    AnyElement tree;
    LayoutEngine layout;
    LayoutId root = 0;
    Bounds placed;
    bool asked = false;  // for animation frames, in this frame so far
  };

  EntityId entity_id_;
  std::shared_ptr<State> state_;
};

template <View V>
OverlayView overlay_view(Entity<V> entity, AppContext cx) {
  return OverlayView(std::move(entity), cx);
}

}  // namespace halcyra::gui
