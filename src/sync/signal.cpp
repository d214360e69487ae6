#include "sync/signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace halcyra::sync {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value,
           const timespec* timeout = nullptr) {
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, timeout,
                   nullptr, 0);
}

}  // namespace

// Both sides change `pending_` by exchange, so each reads the other's latest change: a waiter
// that takes a notify sees what the notifier did before it, and a notify after that take
// leaves `pending_` set for the next wait.
void Signal::notify() {
  if (pending_.exchange(1, std::memory_order_acq_rel) == 0) futex(pending_, FUTEX_WAKE_PRIVATE, 1);
}

bool Signal::wait_until(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  while (pending_.load(std::memory_order_acquire) == 0) {
    const auto left = deadline - steady_clock::now();
    if (left <= nanoseconds::zero()) return false;
    const auto whole = duration_cast<seconds>(left);
    const timespec timeout{static_cast<std::time_t>(whole.count()),
                           static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
    // Returns at a wake-up, at the time-out, or at once when `pending_` is no longer 0.
    futex(pending_, FUTEX_WAIT_PRIVATE, 0, &timeout);
  }
  pending_.exchange(0, std::memory_order_acq_rel);
  return true;
}

}  // namespace halcyra::sync
