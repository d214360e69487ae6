#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "gui/testing/test_app.h"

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

// Twenty jobs that block until all twenty are running at once: only a pool that grows
// instead of queueing them behind each other lets every one of them see the others.
TEST(Background, PoolGrowsSoBlockingJobsDoNotWaitForEachOther) {
  TestApp app;
  constexpr int JOBS = 20;
  std::mutex mutex;
  std::condition_variable all_in;
  int running = 0;
  int met = 0;
  std::vector<Task<void>> tasks;
  for (int i = 0; i < JOBS; ++i) {
    tasks.push_back(app.cx().spawn([&](AppContext cx) -> Task<void> {
      auto job = [&] {
        std::unique_lock lock(mutex);
        ++running;
        all_in.notify_all();
        return all_in.wait_for(lock, 10s, [&] { return running == JOBS; });
      };
      if (co_await cx.background().run(std::move(job))) ++met;
    }));
  }
  app.run_until_parked();
  EXPECT_EQ(met, JOBS);
  EXPECT_GE(app.cx().background().threads(), static_cast<std::size_t>(JOBS));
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
