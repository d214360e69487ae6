/*
 * Builds the two menus from action items, installs them with a dispatch callback, and keeps their
 * checkmarks in step with the settings. Each item carries a newly made action. Choosing an item
 * calls dispatch, which goes through the main window's driver when that window exists and through
 * the application dispatcher otherwise. set_menus reads the keymap when it installs the menus, so
 * keystrokes bound afterwards are not shown. Checkmarks are matched by title, so the fixed strings
 * in menu_checkmarks must equal the titles in app_menus, and the theme names and ratio labels must
 * be used the same way in both.
 */
#include "main/menus.h"

#include <memory>

#include "app/actions.h"
#include "gui/input/dispatch.h"
#include "gui/windows/window_host_qt.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "settings/settings.h"

namespace halcyra::shell {

namespace {

using gui::desktop::MenuItem;

template <typename A, typename... Args>
MenuItem item(std::string title, Args&&... args) {
  return MenuItem::action_item(std::move(title), std::make_unique<A>(std::forward<Args>(args)...));
}

void dispatch(gui::AppContext cx, const gui::Action& action) {
  if (auto* window = platform::imp::main_window(cx)) {
    window->driver().dispatch_action(action);
  } else {
    // Without a window there is no focus path, so the action reaches only the dispatcher's
    // application-level handlers, inside an update.
    cx.update([&action](gui::AppContext& cx) { gui::dispatcher(cx).dispatch_action(action, {}); });
  }
}

// Every title goes into exactly one of the two lists: `on` when marked, else `off`.
void sort_mark(std::vector<std::string>& on, std::vector<std::string>& off, std::string title,
               bool marked) {
  (marked ? on : off).push_back(std::move(title));
}

}  // namespace

std::vector<MenuItem> aspect_ratio_menu() {
  std::vector<MenuItem> items;
  for (settings::WindowRatio ratio : settings::WINDOW_RATIOS)
    items.push_back(item<app::SelectWindowRatio>(std::string(settings::ratio_label(ratio)), ratio));
  return items;
}

std::vector<MenuItem> theme_menu(std::span<const theme::BundledTheme> themes) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < themes.size(); ++i) {
    // A separator goes only between neighbours whose darkness differs. Light A, light B, dark C
    // gives A, B, separator, C. The list is not sorted here, so themes that alternate get several
    // separators.
    if (i > 0 && themes[i].theme.is_dark != themes[i - 1].theme.is_dark)
      items.push_back(MenuItem::separator());
    items.push_back(item<app::SelectTheme>(themes[i].name, themes[i].name));
  }
  return items;
}

// The desktop has no Services menu and no other applications to hide or show again, so
// those items are left out.
std::vector<gui::desktop::Menu> app_menus() {
  using namespace app;
  return {
      {"Halcyra",
       {
           item<About>("About Halcyra"),
           MenuItem::separator(),
           item<TogglePlayOnLaunch>("Play on Launch"),
           item<ToggleQuitOnClose>("Quit on Close"),
           MenuItem::separator(),
           item<Hide>("Hide Halcyra"),
           MenuItem::separator(),
           item<Quit>("Quit Halcyra"),
       }},
      {"Window",
       {
           item<Minimize>("Minimize"),
           item<CloseWindow>("Close"),
           MenuItem::separator(),
           item<ShowPlayer>("Player"),
           item<ShowStations>("Stations"),
           item<ShowSettings>("Settings"),
           MenuItem::separator(),
           item<ToggleAlwaysOnTop>("Always on Top"),
           MenuItem::submenu("Aspect Ratio", aspect_ratio_menu()),
           MenuItem::submenu("Theme", theme_menu(theme::BUNDLED_THEMES.all())),
       }},
  };
}

void set_menus(gui::AppContext& cx) {
  platform::imp::set_main_menu(cx, std::make_unique<gui::desktop::MenuSet>(
                                       app_menus(), gui::dispatcher(cx).keymap(),
                                       [cx](const gui::Action& action) { dispatch(cx, action); }));
}

Checkmarks menu_checkmarks(const gui::AppContext& cx) {
  const auto& s = cx.global<settings::Settings>();
  const std::string& selected = theme::BundledTheme::selected(cx).name;
  Checkmarks marks;
  for (const theme::BundledTheme& t : theme::BUNDLED_THEMES)
    sort_mark(marks.on, marks.off, t.name, t.name == selected);
  sort_mark(marks.on, marks.off, "Play on Launch", s.autoplay);
  sort_mark(marks.on, marks.off, "Quit on Close", s.quit_on_close);
  sort_mark(marks.on, marks.off, "Always on Top", s.always_on_top);
  // Only the ratio label equal to the saved ratio is marked.
  for (settings::WindowRatio ratio : settings::WINDOW_RATIOS)
    sort_mark(marks.on, marks.off, std::string(settings::ratio_label(ratio)),
              ratio == s.window_ratio);
  return marks;
}

void update_menu_checkmarks(gui::AppContext& cx) {
  const Checkmarks marks = menu_checkmarks(cx);
  platform::imp::set_menu_checkmarks(cx, marks.on, marks.off);
}

}  // namespace halcyra::shell
