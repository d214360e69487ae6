#pragma once
// Remembering where the main window stands: its origin and the UUID text of its display,
// written into the settings once the window has rested for SAVE_DELAY. Main thread.

#include <chrono>
#include <optional>

#include "gui/runtime/context.h"
#include "gui/runtime/task.h"
#include "settings/window_geometry.h"

namespace halcyra::gui {
class PlatformWindow;
}

namespace halcyra::window_position {

inline constexpr std::chrono::milliseconds SAVE_DELAY{500};

// Application-wide, created on first use: the save still waiting, if any. Replacing it
// cancels that save.
struct PendingSave {
  gui::Task<void> task;
};

// Application-wide, set by the start-up: where the main window opened, until the first save.
// Till then that position is not saved (a start without a move or resize writes nothing);
// after it, a move back there is saved as any other.
struct OpenedAt {
  std::optional<settings::WindowPosition> position;
};

// The window's origin in screen points, with its display's UUID text when it is on a
// connected display whose identity is readable.
settings::WindowPosition position_of(const gui::PlatformWindow& window);

// Records where the window opens, before it is shown.
void remember_opened(const gui::PlatformWindow& window, gui::AppContext& cx);

// Called after every move or resize: saves the window's position SAVE_DELAY after the last
// change, unless it is the saved one or, before the first save, the one it opened at. Needs
// the settings global; nothing without it.
void save_soon(const gui::PlatformWindow& window, gui::AppContext& cx);

}  // namespace halcyra::window_position
