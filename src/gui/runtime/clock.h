#pragma once
// The time source of an application. Timers and `AppContext::now` read it, so a test can
// replace it with a fake clock and move time forward by hand.

#include <algorithm>
#include <chrono>

namespace halcyra::gui {

using TimePoint = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// Seconds from `since` to `now`; a `now` before `since` counts as no time passed.
inline float seconds_since(TimePoint since, TimePoint now) {
  return std::chrono::duration<float>(std::max(now - since, Duration::zero())).count();
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic: never goes backwards.
  virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Stands still until `advance` moves it; starts at an arbitrary fixed point.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override { return now_; }
  void advance(Duration by) { now_ += by; }
  // Moves the clock to `to` when that lies ahead; a time in the past is ignored.
  void advance_to(TimePoint to) {
    if (to > now_) now_ = to;
  }

 private:
  TimePoint now_ = TimePoint{} + std::chrono::hours(1000);
};

}  // namespace halcyra::gui
