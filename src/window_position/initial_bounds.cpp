/*
 * Works out where the main window opens. The size always comes from the ratio setting, and only
 * the origin moves. The window is first centred on the first display; the saved position replaces
 * that only when display_for finds the saved display, and then each axis is pulled inside that
 * display separately.
 */
#include "window_position/initial_bounds.h"

#include <algorithm>

namespace halcyra::window_position {

namespace {

const gui::PlatformDisplay* display_for(const settings::WindowPosition& saved,
                                        std::span<const gui::PlatformDisplay> displays) {
  if (displays.empty()) return nullptr;
  if (!saved.display) return &displays.front();
  auto found = std::ranges::find_if(
      displays, [&](const gui::PlatformDisplay& d) { return d.uuid == saved.display; });
  // A saved UUID that matches no connected display gives null, so the caller keeps the centred
  // origin and leaves display unset.
  return found == displays.end() ? nullptr : &*found;
}

// The origin that keeps [origin, origin + length) inside [start, start + room), or `start`
// when it does not fit.
float pulled_inside(float origin, float length, float start, float room) {
  // Example: origin 1800, length 400, start 0, room 1920 gives min(1800, 1520) = 1520, then max(0,
  // 1520) = 1520. When the length is wider than the room, the min falls below start and max
  // returns start.
  return std::max(start, std::min(origin, start + room - length));
}

}  // namespace

InitialBounds initial_bounds(settings::WindowRatio ratio,
                             const std::optional<settings::WindowPosition>& saved,
                             std::span<const gui::PlatformDisplay> displays) {
  InitialBounds result{{settings::WINDOW_CONTENT_WIDTH, settings::ratio_content_height(ratio)},
                       std::nullopt,
                       std::nullopt};
  gui::Size size = result.size;
  if (!displays.empty()) {
    gui::Bounds main = displays.front().bounds;
    // Centring example: a display 1920 wide and a window 400 wide put x at the display's origin
    // plus 760.
    result.origin = gui::Point{main.origin.x + (main.size.width - size.width) / 2,
                               main.origin.y + (main.size.height - size.height) / 2};
  }
  if (!saved) return result;
  const gui::PlatformDisplay* display = display_for(*saved, displays);
  if (!display) return result;
  gui::Bounds area = display->bounds;
  result.origin = gui::Point{pulled_inside(saved->x, size.width, area.origin.x, area.size.width),
                             pulled_inside(saved->y, size.height, area.origin.y, area.size.height)};
  // display is set only on this path, where the saved position was actually used.
  result.display = display->id;
  return result;
}

}  // namespace halcyra::window_position
