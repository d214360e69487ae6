#pragma once
// Pointer input as the window dispatches it: presses, releases, moves, the pointer leaving
// the window and wheel turns, in window coordinates (points). Real Qt events and the
// simulated input of tests become these same values.

#include <optional>
#include <variant>

#include "gui/runtime/geometry.h"

namespace halcyra::gui {

enum class MouseButton { Left, Right, Middle };

struct MouseDownEvent {
  Point position;
  MouseButton button = MouseButton::Left;
  int click_count = 1;
  bool shift = false;  // Shift was held
};

struct MouseUpEvent {
  Point position;
  MouseButton button = MouseButton::Left;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed;  // the button held while moving, if any
};

struct MouseExitEvent {
  Point position;
};

// Pixels come from touchpads (exact points), lines from wheels with notches.
struct ScrollDelta {
  enum class Unit { Pixels, Lines };
  Point amount;  // positive y scrolls towards the top
  Unit unit = Unit::Pixels;
  // In points, with `line_height` points per line.
  Point in_points(float line_height) const {
    return unit == Unit::Pixels ? amount : Point{amount.x * line_height, amount.y * line_height};
  }
};

struct ScrollWheelEvent {
  Point position;
  ScrollDelta delta;
};

using InputEvent =
    std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent>;

// The position of any pointer event.
inline Point event_position(const InputEvent& event) {
  return std::visit([](const auto& e) { return e.position; }, event);
}

// Capture runs first, from the back of the window to the front; bubble then runs from the
// front (the topmost element) to the back.
enum class DispatchPhase { Capture, Bubble };

// A left press and release on the same element.
struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;
};

}  // namespace halcyra::gui
