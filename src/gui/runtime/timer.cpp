/*
 * Keeps each timer in two maps: by_deadline_ orders callbacks by deadline and then by id, and
 * deadlines_ lets cancel find a timer's key. Ids only grow, so timers with equal deadlines fire in
 * the order they were added.
 */
#include "gui/runtime/timer.h"

namespace halcyra::gui {

TimerId TimerQueue::add(TimePoint deadline, std::move_only_function<void()> fire) {
  const TimerId id = next_id_++;
  by_deadline_.emplace(std::pair{deadline, id}, std::move(fire));
  deadlines_.emplace(id, deadline);
  if (changed_) changed_();
  return id;
}

bool TimerQueue::cancel(TimerId id) {
  auto it = deadlines_.find(id);
  if (it == deadlines_.end()) return false;
  auto node = by_deadline_.extract(std::pair{it->second, id});
  deadlines_.erase(it);
  if (changed_) changed_();
  return true;  // `node` (and the callback) is destroyed here, after the queue is consistent
}

std::optional<TimePoint> TimerQueue::next_deadline() const {
  if (by_deadline_.empty()) return std::nullopt;
  return by_deadline_.begin()->first.first;
}

std::size_t TimerQueue::fire_due(TimePoint now) {
  std::size_t fired = 0;
  while (!by_deadline_.empty() && by_deadline_.begin()->first.first <= now) {
    // The timer is unlinked before its callback runs. A callback that cancels its own id gets
    // false, and one it adds due at or before now fires in this same loop.
    auto node = by_deadline_.extract(by_deadline_.begin());
    deadlines_.erase(node.key().second);
    node.mapped()();
    ++fired;
  }
  if (fired && changed_) changed_();
  return fired;
}

}  // namespace halcyra::gui
