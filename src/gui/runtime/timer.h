#pragma once
// Timers of the main thread, ordered by deadline and then by the order they were set.
// The application fires the due ones: from a Qt timer in the real program, from
// `TestApp::advance` in tests.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "gui/runtime/clock.h"

namespace halcyra::gui {

using TimerId = std::uint64_t;

class TimerQueue {
 public:
  // `changed` runs after every change of the set of timers (to re-arm an event-loop timer).
  explicit TimerQueue(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

  TimerId add(TimePoint deadline, std::move_only_function<void()> fire);
  // False when the timer already fired or was cancelled.
  bool cancel(TimerId id);
  std::optional<TimePoint> next_deadline() const;
  std::size_t size() const { return deadlines_.size(); }
  // Fires every timer whose deadline is at or before `now`, in order, those set meanwhile
  // included. Returns how many fired.
  std::size_t fire_due(TimePoint now);

 private:
  std::function<void()> changed_;
  std::map<std::pair<TimePoint, TimerId>, std::move_only_function<void()>> by_deadline_;
  std::unordered_map<TimerId, TimePoint> deadlines_;
  TimerId next_id_ = 1;
};

}  // namespace halcyra::gui
