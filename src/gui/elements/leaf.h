#pragma once
// What the elements without children share: a style, an optional id, one layout node of
// their own, and the record of the frame for an element with an id.

#include <optional>
#include <utility>

#include "gui/elements/element.h"
#include "gui/elements/element_id.h"
#include "gui/elements/style.h"
#include "gui/elements/window.h"

namespace halcyra::gui {

template <typename Self>
class Leaf : public Element, public Styled<Self> {
 public:
  Style& style() { return style_; }
  Self&& id(ElementId id) {
    id_ = std::move(id);
    return std::move(static_cast<Self&>(*this));
  }
  LayoutId request_layout(Window& window) override { return window.request_layout(style_, {}); }

 protected:
  // Starts the record of this frame when the element has an id (prepaint phase).
  ElementRecord* start_record(Bounds bounds, Window& window) {
    if (!id_) return nullptr;
    record_ = &window.push_record(*id_, bounds);
    window.pop_record();
    return record_;
  }

  Style style_;
  std::optional<ElementId> id_;
  ElementRecord* record_ = nullptr;
};

}  // namespace halcyra::gui
