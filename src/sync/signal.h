#pragma once
// A wake-up from one thread to another that waits for an event. `notify` never blocks,
// locks or allocates, so the real-time audio thread may call it; a notify that comes while
// nobody waits is kept for the next wait. On Linux futexes: the standard library's timed
// semaphore waits wake up dozens of times a second while they wait.
//
//   waiter:   while (!condition()) signal.wait_until(deadline);
//   notifier: make the condition true; signal.notify();

#include <atomic>
#include <chrono>
#include <cstdint>

namespace halcyra::sync {

class Signal {
 public:
  // Ends the current wait, or the next one.
  void notify();

  // Returns once notified (true) or at `deadline` (false). The caller checks its condition
  // afterwards: a notify while it checks makes the next wait return at once.
  bool wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::atomic<std::uint32_t> pending_{0};  // 1 once notified, until a wait takes it
};

}  // namespace halcyra::sync
