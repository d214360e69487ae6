#include "window_position/save.h"

#include "gui/windows/display.h"
#include "gui/windows/window_host_qt.h"
#include "settings/settings.h"

namespace halcyra::window_position {

namespace {

// A position that is not worth writing: the saved one, or where the window opened while
// nothing was saved since (the next start opens there again).
bool needs_no_save(const settings::WindowPosition& position, gui::AppContext& cx) {
  const auto* opened = cx.try_global<OpenedAt>();
  return cx.global<settings::Settings>().window_position == position ||
         (opened && opened->position == position);
}

// Writes where the window is once the delay is over: a window manager may move it after its
// last report of a move (its frame, without telling the window).
gui::Task<void> save_later(gui::AppContext cx, const gui::PlatformWindow* window) {
  co_await cx.timer(SAVE_DELAY);
  cx.update([&](gui::AppContext& cx) {
    if (!cx.try_global<settings::Settings>()) return;
    settings::WindowPosition position = position_of(*window);
    if (needs_no_save(position, cx)) return;
    // Nothing drawn depends on the position, so no window refreshes.
    settings::Settings::update_quietly(
        cx, [&](settings::Settings& s) { s.window_position = std::move(position); });
    // The next start opens at the saved place now, not at the one this start opened at.
    if (cx.try_global<OpenedAt>()) cx.global_mut<OpenedAt>().position.reset();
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

void remember_opened(const gui::PlatformWindow& window, gui::AppContext& cx) {
  settings::WindowPosition opened = position_of(window);
  // Not the server's answer: it may not have placed the window yet.
  const gui::Point origin = window.requested_bounds().origin;
  opened.x = origin.x;
  opened.y = origin.y;
  cx.set_global(OpenedAt{std::move(opened)});
}

void save_soon(const gui::PlatformWindow& window, gui::AppContext& cx) {
  if (!cx.try_global<settings::Settings>()) return;
  PendingSave& pending = cx.default_global<PendingSave>();
  // Back where it was saved or opened: a save still waiting would record where it no
  // longer is. A window manager may report passing places while it puts the window there.
  if (needs_no_save(position_of(window), cx)) {
    pending.task = {};
    return;
  }
  pending.task = cx.spawn(save_later(cx, &window));
}

}  // namespace halcyra::window_position
