#pragma once
// The window application's start: settings, key bindings, actions, menus, appearance,
// checkmarks and the update check, then the one main window with the player and the root
// view. Main thread.

#include "gui/runtime/context.h"

namespace halcyra::shell {

// The application's start callback; runs once. A main window that cannot be opened ends
// the program with "open window".
void start_window_app(gui::AppContext& cx);

}  // namespace halcyra::shell
