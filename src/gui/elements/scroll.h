#pragma once
// Scroll handles: the shared state of one scroll container. Copies share it, so an owner can
// keep the position while the container is rebuilt each frame, or across views.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gui/runtime/geometry.h"

namespace halcyra::gui {

class ScrollHandle {
 public:
  ScrollHandle();
  // (0, 0) at the top; negative when scrolled down (or right).
  Point offset() const { return state_->offset; }
  // Kept within the largest offset at the container's next layout.
  void set_offset(Point offset) {
    state_->offset = offset;
    ++changes_;
  }
  // How many offsets were set so far, by any handle (main thread only).
  static std::uint64_t changes() { return changes_; }
  // Content size minus visible size, never negative (as positive numbers).
  Point max_offset() const { return state_->max_offset; }
  // The container's bounds at its last layout, window coordinates.
  Bounds bounds() const { return state_->bounds; }
  // The bounds of its children at its last layout, before scrolling.
  const std::vector<Bounds>& child_bounds() const { return state_->child_bounds; }
  std::optional<Bounds> bounds_for_child(std::size_t index) const;

  // Called by the container while it is laid out: records the geometry and clamps the offset.
  void update(Bounds bounds, Point max_offset, std::vector<Bounds> child_bounds);
  friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) {
    return a.state_ == b.state_;
  }

 private:
  struct State {
    Point offset;
    Point max_offset;
    Bounds bounds;
    std::vector<Bounds> child_bounds;
  };
  std::shared_ptr<State> state_;
  static inline std::uint64_t changes_ = 0;
};

}  // namespace halcyra::gui
