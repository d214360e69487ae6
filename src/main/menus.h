#pragma once
// The application menu and the Window menu, opened together as one pop-up, and their
// checkmarks, which follow the settings. Main thread.

#include <span>
#include <string>
#include <vector>

#include "gui/desktop/menu.h"
#include "gui/runtime/context.h"
#include "theme/bundled.h"

namespace halcyra::shell {

// One item per ratio ("4:3", "√2", "Golden"), choosing it.
std::vector<gui::desktop::MenuItem> aspect_ratio_menu();
// One item per theme in list order, a separator where light themes give way to dark ones.
std::vector<gui::desktop::MenuItem> theme_menu(std::span<const theme::BundledTheme> themes);
// "Halcyra" and "Window", in this order.
std::vector<gui::desktop::Menu> app_menus();

// Installs the menus, showing the keystrokes bound so far; their items dispatch through the
// main window's focus path (the application's handlers alone while there is none).
void set_menus(gui::AppContext& cx);

struct Checkmarks {
  std::vector<std::string> on;
  std::vector<std::string> off;
};
// Which titles carry a checkmark under the current settings.
Checkmarks menu_checkmarks(const gui::AppContext& cx);
// Applies menu_checkmarks to the installed menus.
void update_menu_checkmarks(gui::AppContext& cx);

}  // namespace halcyra::shell
