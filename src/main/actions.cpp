/*
 * Binds each application action to its handler: quitting, hiding and minimising the window,
 * flipping settings switches, and choosing the theme or the window ratio. Settings changes go
 * through Settings::update, and most are followed by update_menu_checkmarks. Window-system calls
 * are queued with platform::after_update, and the height animation with cx.defer.
 */
#include "main/actions.h"

#include "app/actions.h"
#include "gui/input/dispatch.h"
#include "gui/windows/window_host_qt.h"
#include "main/menus.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "resize/animation.h"
#include "settings/settings.h"
#include "theme/bundled.h"
#include "theme/morph.h"

namespace halcyra::shell {

namespace {

using settings::Settings;

// Flips one switch of the settings (saved, every window refreshed).
void toggle(gui::AppContext& cx, bool Settings::*field) {
  // field points at one bool member of Settings, so this one helper serves every switch;
  // &Settings::autoplay, for example, flips autoplay.
  Settings::update(cx, [field](Settings& s) { s.*field = !(s.*field); });
}

void select_theme(const app::SelectTheme& action, gui::AppContext& cx) {
  // The name is copied out of the action first because the update lambda moves it into the
  // settings.
  std::string name(action.data.view());
  // The new blend starts from what is on screen now, itself possibly mid-blend.
  cx.set_global(theme::Morph{cx.now(), theme::Theme::current(cx).theme});
  Settings::update(cx, [&name](Settings& s) { s.theme = std::move(name); });
  // The window's dark or light appearance follows the is_dark flag of the bundled theme now
  // selected.
  apply_appearance(cx, theme::BundledTheme::selected(cx).theme.is_dark);
  update_menu_checkmarks(cx);
}

void select_window_ratio(const app::SelectWindowRatio& action, gui::AppContext& cx) {
  const settings::WindowRatio ratio = action.data;
  Settings::update(cx, [ratio](Settings& s) { s.window_ratio = ratio; });
  update_menu_checkmarks(cx);
  // The ratio is captured by value, so the deferred animation targets window_height(ratio) for
  // this choice.
  cx.defer([ratio](gui::AppContext& cx) { resize::animate_height(cx, window_height(ratio)); });
}

}  // namespace

void close_window(gui::AppContext& cx) {
  // With quit_on_close set, the whole application quits. Otherwise only the window is hidden,
  // after the current update, and detach drops the returned handle.
  if (cx.global<Settings>().quit_on_close) {
    cx.quit();
  } else {
    platform::after_update(cx, platform::imp::hide_window).detach();
  }
}

// Always false, so the platform's own close never proceeds; close_window decides between quitting
// and hiding instead.
bool should_close(gui::AppContext& cx) {
  close_window(cx);
  return false;
}

void apply_appearance(gui::AppContext& cx, bool is_dark) {
  platform::after_update(cx, [is_dark](gui::AppContext&) {
    platform::imp::set_dark_appearance(is_dark);
  }).detach();
}

void register_actions(gui::AppContext& cx) {
  gui::on_action<app::About>(
      cx, [](const app::About&, gui::AppContext& acx) { platform::imp::show_about_panel(acx); });
  gui::on_action<app::Quit>(cx, [](const app::Quit&, gui::AppContext& cx) { cx.quit(); });
  // The desktop has no hidden applications: hiding this one hides its window, and there is
  // nothing to do to the others.
  gui::on_action<app::Hide>(
      cx, [](const app::Hide&, gui::AppContext& cx) { platform::imp::hide_window(cx); });
  gui::on_action<app::HideOthers>(cx, [](const app::HideOthers&, gui::AppContext&) {});
  gui::on_action<app::ShowAll>(cx, [](const app::ShowAll&, gui::AppContext&) {});
  gui::on_action<app::CloseWindow>(
      cx, [](const app::CloseWindow&, gui::AppContext& cx) { close_window(cx); });
  gui::on_action<app::Minimize>(cx, [](const app::Minimize&, gui::AppContext& cx) {
    if (auto* window = platform::imp::main_window(cx)) window->minimize();
  });
  gui::on_action<app::TogglePlayOnLaunch>(cx,
                                          [](const app::TogglePlayOnLaunch&, gui::AppContext& cx) {
                                            toggle(cx, &Settings::autoplay);
                                            update_menu_checkmarks(cx);
                                          });
  gui::on_action<app::ToggleQuitOnClose>(cx,
                                         [](const app::ToggleQuitOnClose&, gui::AppContext& cx) {
                                           toggle(cx, &Settings::quit_on_close);
                                           update_menu_checkmarks(cx);
                                         });
  gui::on_action<app::ToggleCheckForUpdates>(
      cx, [](const app::ToggleCheckForUpdates&, gui::AppContext& cx) {
        toggle(cx, &Settings::check_for_updates);
      });
  gui::on_action<app::ToggleAlwaysOnTop>(
      cx, [](const app::ToggleAlwaysOnTop&, gui::AppContext& cx) {
        toggle(cx, &Settings::always_on_top);
        // Reads the setting after toggle, so the window receives the new value.
        platform::imp::set_always_on_top(cx, cx.global<Settings>().always_on_top);
        update_menu_checkmarks(cx);
      });
  gui::on_action<app::SelectTheme>(cx, select_theme);
  gui::on_action<app::SelectWindowRatio>(cx, select_window_ratio);
}

}  // namespace halcyra::shell
