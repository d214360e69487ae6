#pragma once
// Deferred drawing: a child laid out in place but painted after the whole tree, above it.
// Anchored placement: children placed with their top-left corner at a window point, moved
// as needed to stay a margin inside the window.

#include <optional>
#include <utility>

#include "gui/elements/element.h"

namespace halcyra::gui {

class Deferred : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::make_shared<AnyElement>(std::move(child))) {}
  // Higher priorities paint later, above lower ones.
  Deferred&& priority(int p) {
    priority_ = p;
    return std::move(*this);
  }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds, Window&) override {}

 private:
  // Shared with the window's deferred list, so that a cached tree can draw it again.
  std::shared_ptr<AnyElement> child_;
  int priority_ = 0;
};

inline Deferred deferred(AnyElement child) {
  return Deferred(std::move(child));
}

class Anchored : public Element {
 public:
  Anchored&& position(Point p) {
    position_ = p;
    return std::move(*this);
  }
  Anchored&& snap_to_window_with_margin(float margin) {
    margin_ = margin;
    return std::move(*this);
  }
  template <typename E>
  Anchored&& child(E&& element) {
    children_.emplace_back(std::forward<E>(element));
    return std::move(*this);
  }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  Point position_;
  std::optional<float> margin_;
  std::vector<AnyElement> children_;
};

inline Anchored anchored() {
  return Anchored();
}

}  // namespace halcyra::gui
