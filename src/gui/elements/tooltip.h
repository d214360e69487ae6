#pragma once
// The tooltip a window shows: the view its element's builder gave, drawn above everything
// near where the pointer rested.

#include "gui/elements/view.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

// Where a tooltip goes relative to the pointer.
inline constexpr Point TOOLTIP_OFFSET{0, 20};
// How far a tooltip keeps from the window's edges.
inline constexpr float TOOLTIP_MARGIN = 8;

struct Interaction::ShownTooltip {
  AnyView view;
  Point position;  // the pointer when it was built
};

}  // namespace halcyra::gui
