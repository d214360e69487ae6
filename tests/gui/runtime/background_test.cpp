#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "gui/testing/app/test_app.h"
#include "support/log_capture.h"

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

// Waits until `stop` is asked to stop, for at most 10 s; true when it was.
bool wait_for_stop(const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  return !never.wait_for(lock, stop, 10s, [] { return false; });
}

// A job told to stop by its task's end ends at once; a job behind it in the lane, whose
// task went while it waited, never runs.
TEST(Background, DroppingTheTaskStopsItsRunningJobAndSkipsItsQueuedOne) {
  TestApp app;
  constexpr Lane ONE{"one", 1};
  std::promise<void> started;
  std::atomic<bool> stopped = false;
  std::atomic<bool> queued_ran = false;
  auto running = app.cx().background().spawn(
      [&](std::stop_token stop) {
        started.set_value();
        stopped = wait_for_stop(stop);
      },
      ONE);
  auto queued = app.cx().background().spawn([&] { queued_ran = true; }, ONE);
  app.run_ready();
  started.get_future().wait();
  queued = {};
  running = {};
  app.run_until_parked();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(queued_ran);
}

// The application's end tells every running job to stop, drops the queued ones, and waits
// only a moment for a job that does not stop: that one ends later on its own thread, with
// what it owns.
TEST(Background, TheApplicationsEndStopsItsJobsAndDoesNotWaitForOneThatKeepsRunning) {
  std::atomic<bool> told = false;
  std::atomic<bool> queued_ran = false;
  auto stubborn_release = std::make_shared<std::promise<void>>();
  auto stubborn_ended = std::make_shared<std::promise<void>>();
  auto ended = stubborn_ended->get_future();
  std::chrono::steady_clock::duration took{};
  {
    TestApp app;
    constexpr Lane ONE{"one", 1};
    std::promise<void> both_started;
    auto count = std::make_shared<std::atomic<int>>(0);
    auto started = [&, count] {
      if (++*count == 2) both_started.set_value();
    };
    app.cx()
        .background()
        .spawn([&, started](std::stop_token stop) {
          started();
          told = wait_for_stop(stop);
        })
        .detach();
    app.cx()
        .background()
        .spawn(
            [started, gate = stubborn_release->get_future().share(), stubborn_ended] {
              started();
              gate.wait();  // heeds no stop
              stubborn_ended->set_value();
            },
            ONE)
        .detach();
    app.cx().background().spawn([&] { queued_ran = true; }, ONE).detach();
    app.run_ready();
    both_started.get_future().wait();
    const auto ending = std::chrono::steady_clock::now();
    app.cx().state().shutdown();
    took = std::chrono::steady_clock::now() - ending;
  }
  EXPECT_TRUE(told);
  EXPECT_FALSE(queued_ran);
  EXPECT_GE(took, BackgroundExecutor::DROP_WAIT);
  EXPECT_LT(took, BackgroundExecutor::DROP_WAIT + 2s);
  EXPECT_EQ(ended.wait_for(0s), std::future_status::timeout);
  stubborn_release->set_value();
  EXPECT_EQ(ended.wait_for(10s), std::future_status::ready);
}

// A job that throws is logged and dropped: the task that awaited it is cancelled (its frame
// goes, detached or not) and the lane goes on with its next job.
TEST(Background, AJobThatThrowsIsLoggedAndDroppedAndItsTaskCancelled) {
  test_support::LogCapture log("halcyra::gui");
  TestApp app;
  constexpr Lane ONE{"one", 1};
  // Held by each task's frame: expired once the frame went.
  auto owned_frame = std::make_shared<int>();
  auto detached_frame = std::make_shared<int>();
  const std::weak_ptr<int> owned_gone = owned_frame, detached_gone = detached_frame;
  bool continued = false;
  auto throwing = [](AppContext cx, std::shared_ptr<int>, bool& continued) -> Task<void> {
    auto job = []() -> int { throw std::bad_alloc(); };
    co_await cx.background().run(std::move(job), ONE);
    continued = true;
  };
  auto owned = app.cx().spawn(throwing(app.cx(), std::move(owned_frame), continued));
  app.cx().spawn(throwing(app.cx(), std::move(detached_frame), continued)).detach();
  std::atomic<bool> next_ran = false;
  auto next = app.cx().background().spawn([&] { next_ran = true; }, ONE);
  app.run_until_parked();
  EXPECT_TRUE(next_ran);
  EXPECT_FALSE(continued);
  EXPECT_TRUE(owned_gone.expired());
  EXPECT_TRUE(detached_gone.expired());
  EXPECT_FALSE(owned.finished());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "a background job failed: std::bad_alloc\n");
}

}  // namespace
}  // namespace halcyra::gui
