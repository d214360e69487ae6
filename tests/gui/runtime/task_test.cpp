/*
 * Checks coroutine tasks against the test app's fake clock. Timers fire once per elapsed period,
 * and a task's first pass waits for the executor to poll. Dropping or replacing a handle cancels
 * the task and its pending timer, while detached tasks run to their end. Awaited helpers run
 * inline, a spawned task hands back its value, and an entity's task ends when its weak handle
 * stops resolving.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;

// Never returns on its own; only cancellation ends it. The int it counts into must outlive the
// task.
Task<void> ticker(AppContext cx, Duration period, int* ticks) {
  for (;;) {
    co_await cx.timer(period);
    ++*ticks;
  }
}

struct TickCase {
  Duration period;
  Duration advance;
  int ticks;
};

class Ticker : public testing::TestWithParam<TickCase> {};

TEST_P(Ticker, FiresOncePerPeriodOfTheFakeClock) {
  TestApp app;
  int ticks = 0;
  auto task = app.cx().spawn(ticker(app.cx(), GetParam().period, &ticks));
  app.advance(GetParam().advance);
  EXPECT_EQ(ticks, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ticker,
                         testing::Values(TickCase{250ms, 1s, 4}, TickCase{300ms, 1s, 3},
                                         TickCase{1s, 999ms, 0}, TickCase{1s, 1s, 1},
                                         TickCase{100ms, 250ms, 2}));

TEST(Task, FirstPassRunsWhenTheExecutorPolls) {
  TestApp app;
  int ticks = 0;
  auto task = app.cx().spawn([&ticks](AppContext) -> Task<void> {
    ++ticks;
    co_return;
  });
  // Spawning doesn't run the body; it runs once the executor is polled.
  EXPECT_EQ(ticks, 0);
  app.run_until_parked();
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(task.finished());
}

TEST(Task, DroppedWhileWaitingOnATimerNeverRunsAgain) {
  TestApp app;
  int ticks = 0;
  auto task = app.cx().spawn(ticker(app.cx(), 100ms, &ticks));
  app.advance(150ms);
  EXPECT_EQ(ticks, 1);
  // After 150ms it ticked at 100ms and waits on the 200ms timer.
  EXPECT_EQ(app.cx().state().timers().size(), 1u);
  // Dropping the handle cancels the task and takes its pending timer with it.
  task = {};
  EXPECT_EQ(app.cx().state().timers().size(), 0u) << "its pending timer went with it";
  app.advance(1s);
  EXPECT_EQ(ticks, 1);
}

TEST(Task, ReplacingTheHandleCancelsTheOldTask) {
  TestApp app;
  int first = 0;
  int second = 0;
  auto task = app.cx().spawn(ticker(app.cx(), 100ms, &first));
  app.advance(100ms);
  // The old task ticked once at 100ms; replacing the handle cancels it before its second tick, and
  // the new one ticks at 100, 200 and 300ms.
  task = app.cx().spawn(ticker(app.cx(), 100ms, &second));
  app.advance(300ms);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
}

TEST(Task, DetachedTaskRunsToItsEnd) {
  TestApp app;
  std::vector<int> steps;
  app.cx()
      .spawn([&steps](AppContext cx) -> Task<void> {
        for (int i = 0; i < 3; ++i) {
          co_await cx.timer(1s);
          steps.push_back(i);
        }
      })
      .detach();
  app.advance(5s);
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(app.cx().state().tasks().running(), 0u);
}

Task<int> slow_double(AppContext cx, int x) {
  co_await cx.timer(10ms);
  co_return 2 * x;
}

TEST(Task, AwaitedHelpersRunInlineAndSpawnedTasksHandBackTheirValue) {
  TestApp app;
  auto task = app.cx().spawn([](AppContext cx) -> Task<int> {
    const int a = co_await slow_double(cx, 1);
    auto spawned = cx.spawn(slow_double(cx, a));
    // a is 2, the spawned task gives 4, the inline helper 20: 4 + 20 is 24.
    co_return co_await spawned + co_await slow_double(cx, 10);
  });
  app.advance(1s);
  ASSERT_TRUE(task.finished());
  EXPECT_EQ(task.result(), 24);
}

TEST(Task, TaskDroppingItsOwnHandleStopsAtItsNextSuspension) {
  TestApp app;
  std::optional<Task<void>> handle;
  int steps = 0;
  handle = app.cx().spawn([&](AppContext cx) -> Task<void> {
    ++steps;
    // Dropping its own handle mid-run: the body continues to the next suspension, so steps reaches
    // 2, and never resumes after the timer.
    handle.reset();
    ++steps;
    co_await cx.timer(1ms);
    ++steps;
  });
  app.advance(1s);
  EXPECT_EQ(steps, 2);
}

TEST(Task, EntityTaskEndsWhenItsWeakHandleFails) {
  struct Poller {
    int polls = 0;
    Task<void> loop;
  };
  TestApp app;
  std::optional<Entity<Poller>> poller = app.cx().new_entity<Poller>([](Context<Poller>& cx) {
    Poller p;
    cx.spawn([](WeakEntity<Poller> self, AppContext cx) -> Task<void> {
        // Polls at 0, 500 and 1000ms, giving 3 by 1200ms; once the entity is released the update
        // fails and the loop ends.
        while (self.update(cx, [](Poller& p, Context<Poller>&) { ++p.polls; }))
          co_await cx.timer(500ms);
      }).detach();
    return p;
  });
  app.advance(1200ms);
  EXPECT_EQ(poller->read(app.cx()).polls, 3);
  poller.reset();
  app.advance(1s);
  EXPECT_EQ(app.cx().state().tasks().running(), 0u);
}

TEST(Task, AfterUpdateRunsOnceTheUpdateAndItsEffectsAreDone) {
  TestApp app;
  std::vector<std::string> log;
  app.cx().update([&](AppContext& cx) {
    // Expected only after the update and its deferred call are done, and not until
    // run_until_parked polls.
    cx.after_update([&](AppContext&) { log.push_back("after update"); }).detach();
    cx.defer([&](AppContext&) { log.push_back("deferred"); });
    log.push_back("update");
  });
  app.run_until_parked();
  EXPECT_EQ(log, (std::vector<std::string>{"update", "deferred", "after update"}));
}

}  // namespace
}  // namespace halcyra::gui
