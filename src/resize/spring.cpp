/*
 * Steps a damped spring towards its target in bounded slices, then snaps it onto the target once
 * both distance and speed fall below the settled limits.
 */
#include "resize/spring.h"

#include <algorithm>
#include <cmath>

namespace halcyra::resize {

bool Spring::advance(float seconds) {
  // Zero or negative seconds integrate nothing, but the settled test below still runs.
  while (seconds > 0) {
    // A call with 0.01 s runs slices of 1/240, 1/240 and the remaining 0.00167 s.
    float step = std::min(seconds, LARGEST_SUBSTEP);
    seconds -= step;
    // Semi-implicit Euler: the new velocity moves the position.
    velocity += (-STIFFNESS * (position - target) - DAMPING * velocity) * step;
    position += velocity * step;
  }
  bool settled =
      std::abs(position - target) < SETTLED_DISTANCE && std::abs(velocity) < SETTLED_SPEED;
  if (settled) {
    position = target;
    velocity = 0;
  }
  return settled;
}

}  // namespace halcyra::resize
