/*
 * Builds the round toggle button and the switch as plain divs whose spring state lives in keyed
 * window state that each render reads and advances. Each render samples the springs at the
 * context's clock, sizes its elements from the sampled values and asks for another animation frame
 * while any spring is moving. The round button's mouse listeners retarget its scale spring through
 * a weak handle and notify, which brings the next render; the switch retargets its knob from the
 * on flag during render itself.
 */
#include "ui/widgets/toggles.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "gui/elements/element_state.h"
#include "gui/input/pointer.h"
#include "theme/color.h"

namespace halcyra::ui::widgets {
namespace {

constexpr float BUTTON_SIZE = 30;
constexpr float ACTIVE_HOVER_LIGHTEN = 0.06f;
constexpr float TRACK_WIDTH = 32;
constexpr float TRACK_HEIGHT = 18;
constexpr float KNOB_SIZE = 14;
constexpr float KNOB_INSET = 2;
// Travel 32 − 14 − 4 = 14, so the knob's left edge goes from 2 when off to 16 when on, leaving an
// inset of 2 at both ends.
constexpr float KNOB_TRAVEL = TRACK_WIDTH - KNOB_SIZE - 2 * KNOB_INSET;

// Retargets the press scale of the button whose state is `springs` and redraws it.
gui::MouseHandler<gui::MouseUpEvent> release_to(gui::WeakEntity<ButtonSprings> springs) {
  // Used for the release inside and outside the button, so a drag off the button still brings it
  // back to full size.
  return [springs](const gui::MouseUpEvent&, gui::Window&, gui::AppContext& cx) {
    springs.update(cx, [](ButtonSprings& s, gui::Context<ButtonSprings>& scx) {
      s.scale.set(1, scx.now());
      scx.notify();
    });
  };
}

}  // namespace

gui::Div toggle_round_button(const std::string& id, const std::string& icon_key, gui::Svg icon,
                             bool active, const theme::Theme& theme, gui::Window& window,
                             gui::AppContext& cx) {
  gui::Hsla background = active ? theme.accent : theme.control_background;
  gui::Hsla hover_background = theme.control_hover_background;
  if (active) {
    hover_background = theme.accent;
    // Active hover lightens the accent by 0.06 lightness, capped at 1.
    hover_background.l = std::min(hover_background.l + ACTIVE_HOVER_LIGHTEN, 1.0f);
  }

  // icon_key seeds the first state, so a button's first icon does not pop.
  auto state = gui::use_keyed_state<ButtonSprings>(window, fmt::format("{}-springs", id),
                                                   [&] { return ButtonSprings{icon_key}; });
  gui::TimePoint now = cx.now();
  auto [scale, pop, moving] = state.update(cx, [&](ButtonSprings& s, gui::Context<ButtonSprings>&) {
    // A changed icon_key restarts the pop from ICON_POP_FROM (0.5) towards 1 at this render's
    // time.
    if (s.icon_key != icon_key) {
      s.icon_key = icon_key;
      s.icon_pop = {now, ICON_POP_FROM, 1};
    }
    return std::tuple(s.scale.value(now), s.icon_pop.value(now),
                      s.scale.is_moving(now) || s.icon_pop.is_moving(now));
  });
  // Frames are requested only while a spring moves; a press or release notifies to start them
  // again.
  if (moving) window.request_animation_frame();

  gui::WeakEntity<ButtonSprings> springs = state.downgrade();
  // Shrinks towards PRESSED_SCALE; the notify re-renders so the motion is drawn.
  auto press = [springs](const gui::MouseDownEvent&, gui::Window&, gui::AppContext& cx) {
    springs.update(cx, [](ButtonSprings& s, gui::Context<ButtonSprings>& scx) {
      s.scale.set(PRESSED_SCALE, scx.now());
      scx.notify();
    });
  };

  // Only the disc shrinks, inside a box fixed at BUTTON_SIZE, so a press leaves the layout
  // unchanged; the icon takes the same scale times the pop.
  gui::Div disc =
      gui::div()
          .id(gui::ElementId(id).child("disc"))
          .size(BUTTON_SIZE * scale)
          .flex_none()
          .rounded_full()
          .flex()
          .items_center()
          .justify_center()
          .bg(background)
          .group_hover(id,
                       [hover_background](gui::StyleEdit s) { std::move(s).bg(hover_background); })
          .child(std::move(icon).with_transformation({.scale = scale * pop}));
  return gui::div()
      .id(id)
      .group(id)
      .size(BUTTON_SIZE)
      .flex_none()
      .flex()
      .items_center()
      .justify_center()
      .cursor_pointer()
      .on_mouse_down(gui::MouseButton::Left, std::move(press))
      .on_mouse_up(gui::MouseButton::Left, release_to(springs))
      .on_mouse_up_out(gui::MouseButton::Left, release_to(springs))
      .child(std::move(disc));
}

gui::Div switch_(const std::string& id, bool on, const theme::Theme& theme, gui::Window& window,
                 gui::AppContext& cx) {
  // Retargeted on every render; set ignores an unchanged target, so only a flip of on starts the
  // slide.
  float t = on ? 1 : 0;
  auto knob = gui::use_keyed_state<SpringValue>(window, fmt::format("{}-knob", id),
                                                [t] { return SpringValue::at_rest(t); });
  gui::TimePoint now = cx.now();
  auto [v, moving] = knob.update(cx, [&](SpringValue& spring, gui::Context<SpringValue>&) {
    spring.set(t, now);
    return std::pair(spring.value(now), spring.is_moving(now));
  });
  if (moving) window.request_animation_frame();

  // The knob's left edge is 2 + 14·v: at v = 0.5 it is 9. The spring is underdamped, so v briefly
  // passes 1 and the knob moves past 16 before settling.
  return gui::div()
      .id(id)
      .relative()
      .w(TRACK_WIDTH)
      .h(TRACK_HEIGHT)
      .flex_none()
      .rounded_full()
      .cursor_pointer()
      .bg(on ? theme.accent : theme.control_hover_background)
      .child(gui::div()
                 .id(gui::ElementId(id).child("knob"))
                 .absolute()
                 .top(KNOB_INSET)
                 .left(KNOB_INSET + KNOB_TRAVEL * v)
                 .size(KNOB_SIZE)
                 .rounded_full()
                 .bg(gui::white())
                 .shadow_sm());
}

}  // namespace halcyra::ui::widgets
