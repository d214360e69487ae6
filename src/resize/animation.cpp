#include "resize/animation.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gui/runtime/channel.h"
#include "gui/windows/window_host_qt.h"
#include "platform/main_window.h"
#include "resize/spring.h"
#include "settings/window_geometry.h"

namespace halcyra::resize {

namespace {

float seconds_between(gui::TimePoint from, gui::TimePoint to) {
  if (to <= from) return 0;
  auto step = std::min<gui::Duration>(to - from, LARGEST_FRAME_STEP);
  return std::chrono::duration<float>(step).count();
}

gui::Task<void> run(gui::AppContext cx, float current, float target) {
  float height = current;
  // Where the bottom edge stood when the animation started, for every frame: a frame whose
  // top edge would leave the work area grows downwards instead, and the spring's swing back
  // then leaves that top edge where it is rather than pulling it down.
  const std::optional<float> bottom = platform::imp::bottom_edge(cx);
  gui::TimePoint last = cx.now() - FIRST_FRAME_STEP;
  for (;;) {
    gui::TimePoint now = cx.now();
    float step = seconds_between(last, now);
    last = now;
    bool settled = cx.update([&](gui::AppContext& cx) {
      Animation& animation = cx.default_global<Animation>();
      Spring spring{height, animation.velocity, target};
      bool done = spring.advance(step);
      height = spring.position;
      animation.velocity = spring.velocity;
      return done;
    });
    platform::imp::set_content_size(cx, settings::WINDOW_CONTENT_WIDTH, std::round(height), bottom);
    if (settled) co_return;
    if (!co_await next_frame(cx)) co_return;
  }
}

}  // namespace

void animate_height(gui::AppContext& cx, float target) {
  std::optional<float> current = platform::imp::content_height(cx);
  if (!current) return;
  Animation& animation = cx.default_global<Animation>();
  if ((target - *current) * animation.velocity < 0) animation.velocity = 0;
  animation.task = cx.spawn(run(cx, *current, target));
}

gui::Task<bool> next_frame(gui::AppContext cx) {
  gui::PlatformWindow* window = platform::imp::main_window(cx);
  if (!window) co_return false;
  auto channel = gui::one_slot<std::monostate>(cx);
  window->driver().on_next_frame(
      [sender = std::move(channel.first)](gui::AppContext&) { sender.try_send({}); });
  auto frame = co_await channel.second.recv();
  co_return frame.has_value();
}

}  // namespace halcyra::resize
