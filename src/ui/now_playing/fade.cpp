/*
 * Tracks one eased 0..1 transition through a start time, a starting value and a target. show
 * snapshots the value at the moment of a change into `from` before retargeting. value and progress
 * derive the current point from `now` without mutating anything, using the rise or fall duration
 * according to the direction.
 */
#include "ui/now_playing/fade.h"

#include <algorithm>
#include <chrono>

namespace halcyra::ui::now_playing {

Fade Fade::resting(gui::Duration rise, gui::Duration fall, float value) {
  // With no start time, progress is 1, so value returns `target` at once.
  return Fade{rise, fall, std::nullopt, value, value};
}

float Fade::progress(gui::TimePoint now) const {
  if (!start) return 1;
  // The direction picks the duration: a rise uses `rise`, and a fall uses `fall`.
  const gui::Duration length = target > from ? rise : fall;
  // A zero duration, such as title_fade's 0 ms rise, finishes immediately.
  if (length <= gui::Duration::zero()) return 1;
  return std::min(gui::seconds_since(*start, now) / std::chrono::duration<float>(length).count(),
                  1.0f);
}

float Fade::value(gui::TimePoint now) const {
  const float f = progress(now);
  if (f >= 1) return target;
  // At f 0.5, smoothstep gives 0.5 and the cubic ease-out gives 1 − 0.125 = 0.875.
  const float eased = target > from ? f * f * (3 - 2 * f) : 1 - (1 - f) * (1 - f) * (1 - f);
  return from + (target - from) * eased;
}

bool Fade::show(bool shown, gui::TimePoint now) {
  const float t = shown ? 1 : 0;
  // Asking for the current target again neither restarts nor extends the change.
  if (t == target) return false;
  // `from` is read before `target` changes, so an interrupted change continues from the value on
  // screen.
  from = value(now);
  target = t;
  start = now;
  return true;
}

}  // namespace halcyra::ui::now_playing
