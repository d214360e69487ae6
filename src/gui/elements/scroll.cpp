/*
 * Carries a scroll container's shared state: lookups of its children's last bounds, and the
 * per-layout update that records geometry and clamps the offset.
 */
#include "gui/elements/scroll.h"

#include <algorithm>

namespace halcyra::gui {

ScrollHandle::ScrollHandle() : state_(std::make_shared<State>()) {}

std::optional<Bounds> ScrollHandle::bounds_for_child(std::size_t index) const {
  // An index past the last layout's children gives no bounds.
  if (index >= state_->child_bounds.size()) return std::nullopt;
  return state_->child_bounds[index];
}

void ScrollHandle::update(Bounds bounds, Point max_offset, std::vector<Bounds> child_bounds) {
  state_->bounds = bounds;
  state_->max_offset = max_offset;
  state_->child_bounds = std::move(child_bounds);
  // Clamps the offset into [-max, 0]. With max_offset.y of 300, an offset of -500 becomes -300 and
  // one of +20 becomes 0. This does not count as a set offset in `changes_`.
  state_->offset.x = std::clamp(state_->offset.x, -max_offset.x, 0.0f);
  state_->offset.y = std::clamp(state_->offset.y, -max_offset.y, 0.0f);
}

}  // namespace halcyra::gui
