#pragma once
// Cached views: a view drawn from the element tree its last render built, rendered again only
// after it notified, after every window was refreshed, or while its last render asked for
// animation frames. Layout and painting still run each frame, so hover, scrolling and
// element records stay live; what is saved is rebuilding a large tree on frames that other
// views caused.

#include <functional>
#include <memory>
#include <utility>

#include "gui/view.h"

namespace halcyra::gui {

class CachedView : public Element {
 public:
  template <View V>
  CachedView(Entity<V> entity, AppContext cx)
      : entity_id_(entity.id()), render_([entity = std::move(entity), cx](Window& window) mutable {
          return entity.update(cx, [&window](V& view, Context<V>& vcx) {
            return AnyElement(view.render(window, vcx));
          });
        }) {}

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds, Window& window) override { tree_->prepaint(window); }
  void paint(Bounds, Window& window) override { tree_->paint(window); }

 private:
  EntityId entity_id_;
  std::function<AnyElement(Window&)> render_;
  std::shared_ptr<AnyElement> tree_;
};

template <View V>
CachedView cached_view(Entity<V> entity, AppContext cx) {
  return CachedView(std::move(entity), cx);
}

}  // namespace halcyra::gui
