#pragma once
// One number that follows its target on a slightly bouncy spring (natural angular frequency
// 20 per second, damping ratio 0.55) and settles exactly 0.6 s after each retarget.

#include <optional>

#include "gui/runtime/clock.h"

namespace halcyra::ui::widgets {

// How long a motion lasts before the value is exactly the target.
inline constexpr float SPRING_SECONDS = 0.6f;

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
