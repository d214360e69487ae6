#pragma once
// Views: entities whose value builds an element tree on every frame with
// `render(Window&, Context<V>&) -> AnyElement`. `AnyView` is the element that stands for
// one in a tree; the window notes every view it drew, so that a notification of one of
// them can bring the next frame.

#include <concepts>
#include <functional>
#include <utility>

#include "gui/elements/element.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"

namespace halcyra::gui {

template <typename V>
concept View = requires(V& view, Window& window, Context<V>& cx) {
  { view.render(window, cx) } -> std::convertible_to<AnyElement>;
};

// Renders the view inside an update of its entity.
template <View V>
std::function<AnyElement(Window&)> view_renderer(Entity<V> entity, AppContext cx) {
  return [entity = std::move(entity), cx](Window& window) mutable {
    return entity.update(
        cx, [&window](V& view, Context<V>& vcx) { return AnyElement(view.render(window, vcx)); });
  };
}

class AnyView : public Element {
 public:
  template <View V>
  AnyView(Entity<V> entity, AppContext cx)
      : entity_id_(entity.id()), render_(view_renderer(std::move(entity), cx)) {}
  // A copy renders the same view; what a frame built is not copied.
  AnyView(const AnyView& other) : entity_id_(other.entity_id_), render_(other.render_) {}
  AnyView(AnyView&&) = default;
  AnyView& operator=(const AnyView&) = delete;

  EntityId entity_id() const { return entity_id_; }

  LayoutId request_layout(Window& window) override {
    window.note_view(entity_id_);
    tree_ = render_(window);
    return tree_.request_layout(window);
  }
  void prepaint(Bounds, Window& window) override { tree_.prepaint(window); }
  void paint(Bounds, Window& window) override { tree_.paint(window); }

 private:
  EntityId entity_id_;
  std::function<AnyElement(Window&)> render_;
  AnyElement tree_;
};

}  // namespace halcyra::gui
