#include "window_position/save.h"

#include "gui/windows/display.h"
#include "gui/windows/window_host_qt.h"
#include "settings/settings.h"

namespace halcyra::window_position {

namespace {

gui::Task<void> save_later(gui::AppContext cx, settings::WindowPosition position) {
  co_await cx.timer(SAVE_DELAY);
  cx.update([&](gui::AppContext& cx) {
    if (!cx.try_global<settings::Settings>()) return;
    // A direct write: nothing drawn depends on the position, so no window refreshes.
    auto& saved = cx.global_mut<settings::Settings>();
    saved.window_position = std::move(position);
    saved.save();
  });
}

}  // namespace

settings::WindowPosition position_of(const gui::PlatformWindow& window) {
  gui::Point origin = window.bounds().origin;
  settings::WindowPosition position{std::nullopt, origin.x, origin.y};
  if (auto id = window.display())
    if (auto display = gui::find_display(*id)) position.display = display->uuid;
  return position;
}

void save_soon(const gui::PlatformWindow& window, gui::AppContext& cx) {
  const auto* saved = cx.try_global<settings::Settings>();
  if (!saved) return;
  settings::WindowPosition position = position_of(window);
  PendingSave& pending = cx.default_global<PendingSave>();
  if (saved->window_position == position) {
    // Back where it was saved: a save still waiting would record where it no longer is.
    pending.task = {};
    return;
  }
  pending.task = cx.spawn(save_later(cx, std::move(position)));
}

}  // namespace halcyra::window_position
