#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "gui/test_app.h"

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

TEST(Background, PoolGrowsSoBlockingJobsDoNotWaitForEachOther) {
  TestApp app;
  constexpr int JOBS = 20;
  int done = 0;
  std::vector<Task<void>> tasks;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < JOBS; ++i) {
    tasks.push_back(app.cx().spawn([&done](AppContext cx) -> Task<void> {
      co_await cx.background().run([] { std::this_thread::sleep_for(1s); });
      ++done;
    }));
  }
  app.run_until_parked();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(done, JOBS);
  EXPECT_LT(took, 1900ms);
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
