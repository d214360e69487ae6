/*
 * Starts the window application: it sets up the settings and the application-wide handlers, then
 * opens the one main window, whose build callback creates the player and the root view. The
 * settings global is set first because the checkmarks, the window options and the build callback
 * read it. The opened window is stored in the MainWindow global so that it outlives the start
 * callback.
 */
#include "main/start.h"

#include <memory>
#include <utility>

#include "assets/assets.h"
#include "error/fatal.h"
#include "gui/elements/view.h"
#include "gui/windows/display.h"
#include "gui/windows/window_host_qt.h"
#include "images/images.h"
#include "logging/logging.h"
#include "main/actions.h"
#include "main/keys.h"
#include "main/menus.h"
#include "platform/main_window.h"
#include "player/now_playing_bridge.h"
#include "player/radio_player.h"
#include "settings/settings.h"
#include "theme/bundled.h"
#include "ui/root/root.h"
#include "update_check/update_check.h"
#include "version/version.h"
#include "window_position/initial_bounds.h"
#include "window_position/save.h"

namespace halcyra::shell {
namespace {

// Owns the main window for the life of the application: it is hidden, never closed.
struct MainWindow {
  std::unique_ptr<gui::PlatformWindow> window;
};

gui::PlatformWindowOptions main_window_options(const settings::Settings& s) {
  const window_position::InitialBounds bounds =
      window_position::initial_bounds(s.window_ratio, s.window_position, gui::displays());
  gui::PlatformWindowOptions options;
  options.size = bounds.size;
  options.origin = bounds.origin;
  options.display = bounds.display;
  options.title = std::string(DISPLAY_NAME);
  options.frameless = true;
  options.resizable = false;
  options.minimizable = true;
  options.always_on_top = s.always_on_top;
  options.focus = true;
  options.show = true;
  options.app_id = std::string(DESKTOP_ID);
  options.assets = std::make_shared<assets::Assets>();
  return options;
}

gui::AnyView build_main_window(gui::PlatformWindow& window, gui::AppContext& cx) {
  platform::imp::register_window(cx, window);
  window_position::remember_opened(window, cx);
  platform::imp::set_always_on_top(cx, cx.global<settings::Settings>().always_on_top);
  // Close requests go to should_close, which never lets the window really close.
  window.set_should_close(should_close);
  auto player = player::RadioPlayer::create(cx, cx.global<settings::Settings>().autoplay);
  auto root = cx.new_entity<ui::Root>([&](gui::Context<ui::Root>& rcx) {
    return ui::Root::create(player, window.window(), rcx, &window);
  });
  return gui::AnyView(root, cx);
}

}  // namespace

void start_window_app(gui::AppContext& cx) {
  cx.set_global(settings::Settings::load());
  // A second launch, or the desktop shell, asks the running instance to show its window.
  cx.set_global(player::RaiseHandler{[](gui::AppContext& acx) {
    // The window is shown after the current update, not inside the handler.
    platform::after_update(acx, platform::imp::show_window).detach();
  }});
  // Keys are bound before set_menus because the menus show only keystrokes already in the keymap.
  bind_keys(cx);
  register_actions(cx);
  set_menus(cx);
  apply_appearance(cx, theme::BundledTheme::selected(cx).theme.is_dark);
  // Runs after set_menus, because the checkmarks apply to the installed menus.
  update_menu_checkmarks(cx);
  update_check::start(cx);
  // Artwork the image cache lets go of leaves the window's renderer too.
  images::set_release_hook(cx, [](gui::AppContext& acx, const gui::RenderImage& image) {
    // Without a main window there is nothing to release in its renderer.
    if (auto* window = platform::imp::main_window(acx))
      window->window().render_store().release_image(image.id());
  });

  auto opened = gui::PlatformWindow::open(cx, main_window_options(cx.global<settings::Settings>()),
                                          build_main_window);
  if (!opened) fatal("open window: " + opened.error().full());
  (*opened)->driver().on_next_frame(
      [](gui::AppContext&) { logging::logger<"halcyra">().debug("first frame drawn"); });
  // Moved into a global so the window lives on after this callback returns.
  cx.set_global(MainWindow{std::move(*opened)});
}

}  // namespace halcyra::shell
