#pragma once
// A value that eases between 0 and 1, rising and falling over durations of its own; a change
// that begins during another starts from the value on screen.

#include <optional>

#include "gui/runtime/clock.h"

namespace halcyra::ui::now_playing {

struct Fade {
  gui::Duration rise{};
  gui::Duration fall{};
  std::optional<gui::TimePoint> start;  // when the last change began
  float from = 0;
  float target = 0;  // 0 or 1

  // A fade resting at `value` (0 or 1).
  static Fade resting(gui::Duration rise, gui::Duration fall, float value);

  // Retargets to 1 (shown) or 0 from the value at `now`; true when the target changed.
  bool show(bool shown, gui::TimePoint now);
  // Smoothstep while rising, ease-out cubic while falling; `target` once the change is over.
  float value(gui::TimePoint now) const;
  // The elapsed part (0..1) of the last change; 1 when there was none.
  float progress(gui::TimePoint now) const;
  bool changing(gui::TimePoint now) const { return start && progress(now) < 1; }
};

}  // namespace halcyra::ui::now_playing
