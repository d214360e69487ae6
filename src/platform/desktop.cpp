/*
 * Passes desktop requests to the Qt widgets code only when the running Qt application is a
 * QApplication. The menu set is kept as a context global, so that later checkmark changes and
 * pop-ups can find it. Without a widgets application, appearance and About requests do nothing.
 */
#include "platform/desktop.h"

#include <QApplication>

#include "gui/desktop/appearance.h"
#include "gui/desktop/menu.h"
#include "gui/desktop/open_url.h"
#include "gui/windows/window_host_qt.h"
#include "platform/main_window.h"
#include "version/version.h"

namespace halcyra::platform::imp {

namespace {

struct MainMenu {
  std::unique_ptr<gui::desktop::MenuSet> menus;
};

// qobject_cast gives null both for a core or GUI-only application and for no application at all,
// so neither case reaches widgets code.
bool has_widgets_application() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

void set_dark_appearance(bool dark) {
  if (has_widgets_application()) gui::desktop::set_dark_appearance(dark);
}

void show_about_panel(gui::AppContext& cx) {
  if (!has_widgets_application()) return;
  gui::PlatformWindow* window = main_window(cx);
  // With no recorded window the dialog gets a null parent and is not tied to any window.
  gui::desktop::show_about_dialog(DISPLAY_NAME, VERSION, window ? &window->qwindow() : nullptr);
}

void set_main_menu(gui::AppContext& cx, std::unique_ptr<gui::desktop::MenuSet> menus) {
  // The MainMenu global owns the set through its unique_ptr; a later call puts a new MainMenu in
  // its place.
  cx.set_global(MainMenu{std::move(menus)});
}

gui::desktop::MenuSet* main_menu(const gui::AppContext& cx) {
  const auto* menu = cx.try_global<MainMenu>();
  return menu ? menu->menus.get() : nullptr;
}

void set_menu_checkmarks(const gui::AppContext& cx, const std::vector<std::string>& on,
                         const std::vector<std::string>& off) {
  if (auto* menus = main_menu(cx)) menus->set_checkmarks(on, off);
}

gui::Task<bool> is_spotify_installed(gui::AppContext& cx) {
  // Asks whether the "spotify" scheme has a handler; the answer comes back through the returned
  // task.
  return gui::desktop::has_url_scheme_handler(cx, "spotify");
}

}  // namespace halcyra::platform::imp
