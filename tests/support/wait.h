#pragma once
// Waiting in a test for a condition to hold, never for a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace halcyra::test_support {

// Checks `done` every few milliseconds until it holds (true) or `timeout` has passed (false).
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace halcyra::test_support
