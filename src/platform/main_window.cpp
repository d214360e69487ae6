#include "platform/main_window.h"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>

#include "gui/input/menu.h"
#include "gui/windows/window_host_qt.h"
#include "platform/desktop.h"

namespace halcyra::platform {

namespace {

struct RecordedWindow {
  gui::PlatformWindow* window = nullptr;
};

}  // namespace

gui::Task<void> after_update(gui::AppContext& cx,
                             std::move_only_function<void(gui::AppContext&)> f) {
  return cx.after_update(std::move(f));
}

namespace imp {

void register_window(gui::AppContext& cx, gui::PlatformWindow& window) {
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

void set_content_size(gui::AppContext& cx, float width, float height) {
  auto* window = main_window(cx);
  if (!window) return;
  gui::Bounds bounds = window->bounds();
  float bottom = bounds.origin.y + bounds.size.height;
  window->set_bounds({{bounds.origin.x, bottom - height}, {width, height}});
}

void start_window_drag(gui::AppContext& cx) {
  if (!main_window(cx)) return;
  after_update(cx, [](gui::AppContext& cx) {
    auto* window = main_window(cx);
    // A press released before the drag could start moves nothing.
    if (window && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
      window->start_system_move();
  }).detach();
}

void popup_menus(gui::AppContext& cx, gui::Point at) {
  if (!main_window(cx)) return;
  after_update(cx, [at](gui::AppContext& cx) {
    auto* window = main_window(cx);
    gui::MenuSet* menus = main_menu(cx);
    if (!window || !menus) return;
    const QPoint global = window->qwindow().mapToGlobal(
        QPoint(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))));
    menus->popup(global);
  }).detach();
}

}  // namespace imp
}  // namespace halcyra::platform
