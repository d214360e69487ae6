#pragma once
// Where the main window opens: at the saved position, pulled wholly onto its display, or
// centred on the primary display.

#include <optional>
#include <span>

#include "gui/runtime/geometry.h"
#include "gui/windows/display.h"
#include "settings/window_geometry.h"

namespace halcyra::window_position {

struct InitialBounds {
  gui::Size size;
  std::optional<gui::Point> origin{};       // absent only without any display
  std::optional<gui::DisplayId> display{};  // the display of the saved position
};

// `displays` lists the connected ones, the primary first (as gui::displays() does). A
// saved display is found by its UUID text; a saved position without one belongs to the
// primary display; one whose display is not connected is ignored.
InitialBounds initial_bounds(settings::WindowRatio ratio,
                             const std::optional<settings::WindowPosition>& saved,
                             std::span<const gui::PlatformDisplay> displays);

}  // namespace halcyra::window_position
