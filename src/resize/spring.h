#pragma once
// The spring that carries the window's content height to a new value: stiff, a little
// under-damped, so it overshoots once and comes to rest.

namespace halcyra::resize {

inline constexpr float STIFFNESS = 700.0f;            // per second squared
inline constexpr float DAMPING = 18.52026f;           // per second: 2 × 0.35 × √700
inline constexpr float LARGEST_SUBSTEP = 1.0f / 240;  // seconds
inline constexpr float SETTLED_DISTANCE = 0.3f;       // points
inline constexpr float SETTLED_SPEED = 2.0f;          // points per second

struct Spring {
  float position = 0;
  float velocity = 0;  // points per second
  float target = 0;

  // Integrates `seconds` in sub-steps of at most LARGEST_SUBSTEP. True once settled, when
  // the spring is left exactly on the target at rest.
  bool advance(float seconds);
};

}  // namespace halcyra::resize
