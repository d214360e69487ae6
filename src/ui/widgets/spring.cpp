/*
 * Evaluates the closed-form step response of the spring and maps a retargeted value onto it,
 * snapping to the target once SPRING_SECONDS have passed since the retarget.
 */
#include "ui/widgets/spring.h"

#include <chrono>
#include <cmath>

namespace halcyra::ui::widgets {
namespace {

// Angular frequency 20 (stiffness 20²) at damping ratio 0.55 (damping 2 · 0.55 · 20).
constexpr SpringResponse VALUE_SPRING{400, 22};

}  // namespace

SpringResponse::State SpringResponse::at(float t) const {
  // For x'' + damping·x' + stiffness·x = stiffness: decay 22/2 = 11, damped frequency sqrt(400 −
  // 121) ≈ 16.7 per second.
  const float decay = damping / 2;
  const float omega = std::sqrt(stiffness - decay * decay);
  const float fade = std::exp(-decay * t);
  const float sine = std::sin(omega * t);
  return {1 - fade * (std::cos(omega * t) + decay / omega * sine), stiffness / omega * fade * sine};
}

float SpringValue::value(gui::TimePoint now) const {
  if (!start) return target;
  float t = gui::seconds_since(*start, now);
  // At 0.6 s the envelope e^(−6.6) ≈ 0.0014 is left, so the snap to the target is about a
  // thousandth of the distance.
  if (t / SPRING_SECONDS >= 1) return target;
  return from + (target - from) * VALUE_SPRING.at(t).position;
}

bool SpringValue::is_moving(gui::TimePoint now) const {
  return start && gui::seconds_since(*start, now) / SPRING_SECONDS < 1;
}

void SpringValue::set(float x, gui::TimePoint now) {
  // Callers may set the same target on every frame; that must not restart the motion.
  if (x == target) return;
  // Starts from the current value, not the old target, so a retarget mid-motion has no jump in
  // position, though velocity restarts at zero.
  from = value(now);
  target = x;
  start = now;
}

}  // namespace halcyra::ui::widgets
