#pragma once
// Cached views: a view drawn from the element tree its last render built, and laid out as it
// was last time. It renders again only after it notified, after every window was refreshed,
// after the focus moved, or while its last render asked for animation frames; it lays its
// tree out again only after such a render, when its size changed, when a view drawn inside
// it notified, or while something inside asked for frames at layout. Hover styles, scrolling
// and element records stay live, since every frame still prepares and paints the tree; its
// pixels are painted again only after such a change or an input event, and are otherwise
// drawn from the layer it painted last. A cached view fills the box it is placed in.

#include <functional>
#include <memory>
#include <utility>

#include "gui/elements/view.h"

namespace halcyra::gui {

class CachedView : public Element {
 public:
  template <View V>
  CachedView(Entity<V> entity, AppContext cx)
      : entity_id_(entity.id()), render_(view_renderer(std::move(entity), cx)) {}

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  void lay_out(Size size, Window& window);

  EntityId entity_id_;
  std::function<AnyElement(Window&)> render_;
  Window::CachedView entry_;
};

template <View V>
CachedView cached_view(Entity<V> entity, AppContext cx) {
  return CachedView(std::move(entity), cx);
}

}  // namespace halcyra::gui
