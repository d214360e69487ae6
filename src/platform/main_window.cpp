/*
 * Keeps the main window as a pointer in a context global that register_window sets once. Each
 * window operation looks the pointer up and does nothing when it is absent. Size changes keep the
 * bottom edge where it is and stop the top at the screen's available area. Drags and menu pop-ups
 * are put off with after_update so that they run after the current event handling, and they look
 * the window up again when they run.
 */
#include "platform/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "gui/desktop/menu.h"
#include "gui/windows/window_host_qt.h"
#include "platform/desktop.h"

namespace halcyra::platform {

namespace {

// A struct so it can be stored as a context global and looked up by its type; a null pointer means
// no window is recorded.
struct RecordedWindow {
  gui::PlatformWindow* window = nullptr;
};

// The top of the usable part (without panels) of the window's display, in screen points.
std::optional<float> work_area_top(gui::PlatformWindow& window) {
  const QScreen* screen = window.qwindow().screen();
  // A window that is on no screen has no work area, so no clamp applies.
  if (!screen) return std::nullopt;
  return static_cast<float>(screen->availableGeometry().top());
}

}  // namespace

gui::Task<void> after_update(gui::AppContext& cx,
                             std::move_only_function<void(gui::AppContext&)> f) {
  // Forwards to the context's own after_update; the returned task must be detached or kept.
  return cx.after_update(std::move(f));
}

namespace imp {

void register_window(gui::AppContext& cx, gui::PlatformWindow& window) {
  // Later windows are ignored, so the first one stays the main window.
  if (main_window(cx)) return;
  cx.set_global(RecordedWindow{&window});
}

gui::PlatformWindow* main_window(const gui::AppContext& cx) {
  const auto* recorded = cx.try_global<RecordedWindow>();
  return recorded ? recorded->window : nullptr;
}

void set_always_on_top(gui::AppContext& cx, bool on) {
  if (auto* window = main_window(cx)) window->set_always_on_top(on);
}

void hide_window(gui::AppContext& cx) {
  if (auto* window = main_window(cx)) window->hide();
}

void show_window(gui::AppContext& cx) {
  if (auto* window = main_window(cx)) window->show();
}

std::optional<float> content_height(const gui::AppContext& cx) {
  if (auto* window = main_window(cx)) return window->bounds().size.height;
  return std::nullopt;
}

void set_content_size(gui::AppContext& cx, float width, float height, std::optional<float> bottom) {
  auto* window = main_window(cx);
  if (!window) return;
  gui::Bounds bounds = window->bounds();
  // Example: a window at y 100 with height 300 and no `bottom`, given height 500. The bottom stays
  // at 400, so the top becomes -100; a work area starting at 0 raises it to 0, and the window then
  // ends at 500.
  float top = bottom.value_or(bounds.origin.y + bounds.size.height) - height;
  if (auto area = work_area_top(*window)) top = std::max(top, *area);
  // Only x is kept from the old bounds; the width and height are replaced outright.
  window->set_bounds({{bounds.origin.x, top}, {width, height}});
}

std::optional<float> bottom_edge(const gui::AppContext& cx) {
  auto* window = main_window(cx);
  if (!window) return std::nullopt;
  return window->bounds().bottom();
}

void start_window_drag(gui::AppContext& cx) {
  if (!main_window(cx)) return;
  // The callback fetches the window again when it runs instead of capturing it, and it does
  // nothing if no window is recorded by then.
  after_update(cx, [](gui::AppContext& cx) {
    auto* window = main_window(cx);
    // A press released before the drag could start moves nothing.
    if (window && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
      window->start_system_move();
  }).detach();
}

void popup_menus(gui::AppContext& cx, gui::Point at) {
  if (!main_window(cx)) return;
  // Only the point is captured; the window and the menus are fetched when the callback runs, and
  // if either is missing nothing happens.
  after_update(cx, [at](gui::AppContext& cx) {
    auto* window = main_window(cx);
    gui::desktop::MenuSet* menus = main_menu(cx);
    if (!window || !menus) return;
    // The server's origin: Qt's own may be stale under a reparenting window manager.
    const gui::Point global = window->to_screen(at);
    // Rounded to the nearest whole pixel because QPoint holds ints.
    menus->popup(
        QPoint(static_cast<int>(std::lround(global.x)), static_cast<int>(std::lround(global.y))));
  }).detach();
}

}  // namespace imp
}  // namespace halcyra::platform
