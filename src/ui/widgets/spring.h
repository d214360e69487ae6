#pragma once
// The step response of a spring, and one number that follows its target on a slightly bouncy
// spring (natural angular frequency 20 per second, damping ratio 0.55) and settles exactly
// 0.6 s after each retarget.

#include <optional>

#include "gui/runtime/clock.h"

namespace halcyra::ui::widgets {

// How long a motion lasts before the value is exactly the target.
inline constexpr float SPRING_SECONDS = 0.6f;

// The step response of an underdamped spring of unit mass (damping² < 4 · stiffness): from
// rest at 0 towards 1.
struct SpringResponse {
  float stiffness;
  float damping;

  struct State {
    float position;
    float velocity;  // per second
  };
  // The state `t` seconds after the step.
  State at(float t) const;
};

struct SpringValue {
  std::optional<gui::TimePoint> start;  // the last retarget; none while at rest
  float from = 0;
  float target = 0;

  // A spring resting at `value`.
  static SpringValue at_rest(float value) { return {std::nullopt, value, value}; }

  // The value at `now`; a clock reading before `start` counts as no time passed.
  float value(gui::TimePoint now) const;
  // Whether the value still changes at `now` (less than 0.6 s since the retarget).
  bool is_moving(gui::TimePoint now) const;
  // Heads for `x` from the value at `now`; retargeting to the current target changes nothing.
  void set(float x, gui::TimePoint now);
};

}  // namespace halcyra::ui::widgets
