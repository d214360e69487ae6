#pragma once
// Connected displays: bounds in screen coordinates (points) and a stable UUID text made
// from the display's identity, so that a saved window position finds its display again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/runtime/geometry.h"

class QScreen;

namespace halcyra::gui {

using DisplayId = std::uint64_t;

struct PlatformDisplay {
  DisplayId id = 0;
  Bounds bounds;
  // 36 lower-case characters (8-4-4-4-12 hexadecimal digits); absent when unreadable.
  std::optional<std::string> uuid;
  QScreen* screen = nullptr;
};

// A name-based UUID of the identity fields; absent when all four are empty.
std::optional<std::string> display_uuid(std::string_view manufacturer, std::string_view model,
                                        std::string_view serial_number, std::string_view name);

// Every connected display, the primary one first. Needs a QGuiApplication.
std::vector<PlatformDisplay> displays();
std::optional<PlatformDisplay> primary_display();
std::optional<PlatformDisplay> display_of(const QScreen* screen);
std::optional<PlatformDisplay> find_display(DisplayId id);

}  // namespace halcyra::gui
