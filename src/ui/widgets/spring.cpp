#include "ui/widgets/spring.h"

#include <chrono>
#include <cmath>

namespace halcyra::ui::widgets {
namespace {

// Decay, damped angular frequency and the sine weight of the step response for
// omega = 20 and zeta = 0.55.
constexpr float DECAY = 11.0f;
constexpr float DAMPED_OMEGA = 16.703293f;
constexpr float SINE_WEIGHT = 0.65855277f;

}  // namespace

float SpringValue::value(gui::TimePoint now) const {
  if (!start) return target;
  float t = gui::seconds_since(*start, now);
  if (t / SPRING_SECONDS >= 1) return target;
  float response = 1 - std::exp(-DECAY * t) *
                           (std::cos(DAMPED_OMEGA * t) + SINE_WEIGHT * std::sin(DAMPED_OMEGA * t));
  return from + (target - from) * response;
}

bool SpringValue::is_moving(gui::TimePoint now) const {
  return start && gui::seconds_since(*start, now) / SPRING_SECONDS < 1;
}

void SpringValue::set(float x, gui::TimePoint now) {
  if (x == target) return;
  from = value(now);
  target = x;
  start = now;
}

}  // namespace halcyra::ui::widgets
