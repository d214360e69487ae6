#include "sync/main_thread.h"

#include <atomic>
#include <string>
#include <thread>

#include "error/fatal.h"

namespace halcyra::sync {
namespace {

// A relaxed load per check: the mark is written once, before the threads that check start.
std::atomic<std::thread::id> main_thread{};

bool is_marked() {
  return main_thread.load(std::memory_order_relaxed) != std::thread::id{};
}

}  // namespace

void mark_main_thread() {
  main_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool is_main_thread() {
  return main_thread.load(std::memory_order_relaxed) == std::this_thread::get_id() && is_marked();
}

void expect_main_thread(std::string_view what) {
  if (is_marked() && !is_main_thread()) fatal(std::string(what) + " off the main thread");
}

void expect_off_main_thread(std::string_view what) {
  if (is_main_thread()) fatal(std::string(what) + " on the main thread");
}

}  // namespace halcyra::sync
