#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;

TEST(Background, ResultComesBackOnTheMainThread) {
  TestApp app;
  const auto main = std::this_thread::get_id();
  std::thread::id worker;
  std::thread::id resumed;
  auto task = app.cx().spawn([&](AppContext cx) -> Task<int> {
    const int value = co_await cx.background().run([&worker] {
      worker = std::this_thread::get_id();
      return 42;
    });
    resumed = std::this_thread::get_id();
    co_return value;
  });
  app.run_until_parked();
  EXPECT_EQ(task.result(), 42);
  EXPECT_NE(worker, main);
  EXPECT_EQ(resumed, main);
}

// The job's value counts its own destruction.
struct Payload {
  explicit Payload(std::shared_ptr<int> destroyed) : destroyed(std::move(destroyed)) {}
  Payload(Payload&& other) noexcept : destroyed(std::move(other.destroyed)) {}
  ~Payload() {
    if (destroyed) ++*destroyed;
  }
  std::shared_ptr<int> destroyed;
};

TEST(Background, DroppedTaskDiscardsTheResultOfItsRunningJob) {
  TestApp app;
  std::promise<void> started;
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto destroyed = std::make_shared<int>(0);
  bool continued = false;
  auto task = app.cx().spawn([&](AppContext cx) -> Task<void> {
    // Named first: g++ 12 destroys a capturing lambda written inside `co_await` twice.
    auto job = [&started, gate, destroyed] {
      started.set_value();
      gate.wait();
      return Payload(destroyed);
    };
    auto payload = co_await cx.background().run(std::move(job));
    continued = true;
  });
  app.run_ready();
  started.get_future().wait();
  task = {};
  release.set_value();
  app.run_until_parked();
  EXPECT_FALSE(continued);
  EXPECT_EQ(*destroyed, 1);
  EXPECT_EQ(app.cx().background().busy(), 0u);
}

// Jobs that hold their worker until released: a lane of two never runs more than two of
// them at once, and the rest still run, in turn.
TEST(Background, LaneRunsAtMostItsWorkersAtOnce) {
  TestApp app;
  constexpr Lane PAIR{"pair", 2};
  constexpr int JOBS = 12;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  int done = 0;
  std::vector<Task<void>> tasks;
  for (int i = 0; i < JOBS; ++i) {
    tasks.push_back(app.cx().background().spawn(
        [&] {
          std::unique_lock lock(mutex);
          most = std::max(most, ++running);
          changed.notify_all();
          // Gives a third job the chance to start, were the lane unbounded.
          changed.wait_for(lock, 20ms, [&] { return running > 2; });
          --running;
          ++done;
        },
        PAIR));
  }
  app.run_until_parked();
  EXPECT_EQ(done, JOBS);
  EXPECT_EQ(most, 2);
  EXPECT_EQ(app.cx().background().most_running(PAIR), 2u);
  EXPECT_LE(app.cx().background().threads(), 2u);
}

// Every worker of one lane blocks until a job of another lane has run: lanes do not wait
// for each other.
TEST(Background, BlockedLaneDoesNotHoldUpAnother) {
  TestApp app;
  constexpr Lane SLOW{"slow", 2};
  std::promise<void> other_ran;
  auto gate = other_ran.get_future().share();
  std::atomic<int> released = 0;
  std::vector<Task<void>> tasks;
  for (int i = 0; i < 4; ++i)
    tasks.push_back(app.cx().background().spawn(
        [&released, gate] {
          if (gate.wait_for(10s) == std::future_status::ready) ++released;
        },
        SLOW));
  tasks.push_back(app.cx().background().spawn([&] { other_ran.set_value(); }));
  app.run_until_parked();
  EXPECT_EQ(released, 4);
}

TEST(Background, SpawnedJobCanBeDetached) {
  TestApp app;
  std::atomic<int> ran = 0;
  app.cx().background().spawn([&] { ++ran; }).detach();
  app.run_until_parked();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace halcyra::gui
