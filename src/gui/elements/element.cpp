/*
 * AnyElement forwards each phase to the element it holds. It keeps the layout id from
 * request_layout and the bounds read back in prepaint, so paint reuses both.
 */
#include "gui/elements/element.h"

#include "gui/elements/text_leaf.h"
#include "gui/elements/window.h"

namespace halcyra::gui {

AnyElement::AnyElement(std::string text) : element_(std::make_unique<Text>(std::move(text))) {}

LayoutId AnyElement::request_layout(Window& window) {
  // An empty element still adds a Display::None node, so its parent gets an id for every child.
  if (!element_) {
    LayoutStyle nothing;
    nothing.display = Display::None;
    layout_id_ = window.layout_engine().add_node(nothing, {});
    return layout_id_;
  }
  layout_id_ = element_->request_layout(window);
  return layout_id_;
}

void AnyElement::prepaint(Window& window) {
  bounds_ = window.layout_bounds(layout_id_);
  if (element_) element_->prepaint(bounds_, window);
}

void AnyElement::paint(Window& window) {
  if (element_) element_->paint(bounds_, window);
}

}  // namespace halcyra::gui
