#pragma once
// Elements: what a view's render returns. Each frame the window asks every element of the
// tree, in three phases, for its layout node, then (with its final bounds in window
// coordinates) to prepare, then to paint.

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>

#include "gui/elements/layout.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

class Window;

class Element {
 public:
  virtual ~Element() = default;
  // Adds this element's layout node (after its children's) and returns it.
  virtual LayoutId request_layout(Window& window) = 0;
  // Called with the laid-out bounds, before anything is painted.
  virtual void prepaint(Bounds bounds, Window& window) = 0;
  virtual void paint(Bounds bounds, Window& window) = 0;
};

// An owned element of any type; texts become text elements. Constructing one from an
// element moves that element into it.
class AnyElement {
 public:
  AnyElement() = default;
  // Not explicit: children are passed as elements and texts as they are.
  template <typename E>
  requires std::derived_from<std::remove_cvref_t<E>, Element> AnyElement(E&& element)
      : element_(std::make_unique<std::remove_cvref_t<E>>(std::move(element))) {}
  AnyElement(std::string text);
  AnyElement(const char* text) : AnyElement(std::string(text)) {}
  explicit AnyElement(std::unique_ptr<Element> element) : element_(std::move(element)) {}

  bool empty() const { return !element_; }
  LayoutId request_layout(Window& window);
  // Prepaints at the laid-out bounds (moved by the window's current element offset).
  void prepaint(Window& window);
  void paint(Window& window);
  // The bounds given at the last prepaint.
  Bounds bounds() const { return bounds_; }
  LayoutId layout_id() const { return layout_id_; }

 private:
  std::unique_ptr<Element> element_;
  LayoutId layout_id_ = 0;
  Bounds bounds_;
};

// Stands for an element kept elsewhere (a cached tree, a child drawn later), drawing it where
// it was laid out. The element must outlive the frame.
class SharedElement : public Element {
 public:
  explicit SharedElement(std::shared_ptr<AnyElement> element) : element_(std::move(element)) {}
  LayoutId request_layout(Window& window) override { return element_->request_layout(window); }
  void prepaint(Bounds, Window& window) override { element_->prepaint(window); }
  void paint(Bounds, Window& window) override { element_->paint(window); }

 private:
  std::shared_ptr<AnyElement> element_;
};

inline SharedElement shared_element(std::shared_ptr<AnyElement> element) {
  return SharedElement(std::move(element));
}

}  // namespace halcyra::gui
