#pragma once
// The main window's own functions beyond what drawing needs: staying on top, hiding and
// showing, content-size changes, and dragging by the custom title bar. Each acts on the
// window recorded by `register_window` and does nothing while none is recorded, so that
// everything runs unchanged without one. Main thread.

#include <functional>
#include <optional>

#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "gui/runtime/task.h"

namespace halcyra::gui {
class PlatformWindow;
}

namespace halcyra::platform {

// A task that calls `f` once, after the current update (event or action handling) has
// finished. Callers detach it.
gui::Task<void> after_update(gui::AppContext& cx,
                             std::move_only_function<void(gui::AppContext&)> f);

namespace imp {

// Records the application's main window; only the first call counts. The window must stay
// open for as long as the application runs.
void register_window(gui::AppContext& cx, gui::PlatformWindow& window);
// The recorded window, or null.
gui::PlatformWindow* main_window(const gui::AppContext& cx);

// Floating above other windows, or a normal window again.
void set_always_on_top(gui::AppContext& cx, bool on);
// Hidden, not closed.
void hide_window(gui::AppContext& cx);
// In front, shown and focused.
void show_window(gui::AppContext& cx);
// The content height in points; absent without a window.
std::optional<float> content_height(const gui::AppContext& cx);
// Gives the content area that size with the bottom edge at `bottom` (where it is, when
// absent): the top edge moves, but never above the top of the display's work area, where
// the window grows downwards instead.
void set_content_size(gui::AppContext& cx, float width, float height,
                      std::optional<float> bottom = std::nullopt);
// Where the window's bottom edge is now; absent without a window.
std::optional<float> bottom_edge(const gui::AppContext& cx);
// Called on a press in the title bar: after the current update, the window follows the
// pointer when the left button is still down.
void start_window_drag(gui::AppContext& cx);
// Opens the application's menus as one pop-up at `at` (window points), after the current
// update; nothing without menus or a window.
void popup_menus(gui::AppContext& cx, gui::Point at);

}  // namespace imp
}  // namespace halcyra::platform
