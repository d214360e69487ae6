#pragma once
// What the program asks of the desktop rather than of its window: the light or dark look of
// what Qt draws, the About dialog, checkmarks in the application's menus, and whether a
// handler for "spotify:" addresses is installed. None of it needs the main window. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "gui/runtime/context.h"
#include "gui/runtime/task.h"

namespace halcyra::gui::desktop {
class MenuSet;
}

namespace halcyra::platform::imp {

// The dark palette when `dark`, else the light one; nothing without the Qt application.
void set_dark_appearance(bool dark);
// The About dialog with the program's name and version, kept above the main window when
// one is recorded; nothing without the Qt application.
void show_about_panel(gui::AppContext& cx);

// Makes `menus` the application's menus, replacing earlier ones.
void set_main_menu(gui::AppContext& cx, std::unique_ptr<gui::desktop::MenuSet> menus);
// The application's menus, or null.
gui::desktop::MenuSet* main_menu(const gui::AppContext& cx);
// Items titled as an entry of `on` get a checkmark, those titled as one of `off` (and not of
// `on`) lose it, in every menu and submenu; nothing without menus.
void set_menu_checkmarks(const gui::AppContext& cx, const std::vector<std::string>& on,
                         const std::vector<std::string>& off);

// True when the desktop has an installed default handler for "spotify:" addresses; looked
// up on the background executor by a task that already runs (await, store or detach it).
gui::Task<bool> is_spotify_installed(gui::AppContext& cx);

}  // namespace halcyra::platform::imp
