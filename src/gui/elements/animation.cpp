/*
 * Computes progress from the keyed start time and the current time, wraps it or caps it at 1, and
 * asks for another frame while it is unfinished. The child is rebuilt from the eased progress and
 * then laid out.
 */
#include "gui/elements/animation.h"

#include <cmath>

#include "gui/elements/element_state.h"

namespace halcyra::gui {

namespace {

struct AnimationStart {
  TimePoint at;
};

}  // namespace

LayoutId AnimationElement::request_layout(Window& window) {
  AppContext& cx = window.interaction().app();
  TimePoint now = cx.now();
  auto start = use_keyed_state<AnimationStart>(window, id_, [now] { return AnimationStart{now}; });
  double elapsed = seconds_since(start.read(cx).at, now);
  double length = animation_.duration.count();
  // A duration of zero or less counts as finished at once. Repeating, 2.5 s into a 1 s animation
  // gives t = 0.5.
  double t = length > 0 ? elapsed / length : 1;
  if (animation_.repeats)
    t -= std::floor(t);
  else
    t = std::min(t, 1.0);
  if (animation_.repeats || t < 1) window.request_animation_frame();
  child_ = build_(animation_.easing(static_cast<float>(t)));
  return child_.request_layout(window);
}

}  // namespace halcyra::gui
