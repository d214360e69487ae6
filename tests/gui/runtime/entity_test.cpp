/*
 * Checks the lifetime rules of entity handles. update returns its callback's result and read sees
 * the write; a weak handle fails once every strong handle is gone. A release inside another
 * entity's update is held until that update ends, and a released entity takes its spawned task and
 * subscription along. Reading an entity from another thread ends the program. Tracked counts its
 * destructions through a shared counter, so tests see exactly when the app dropped it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;

// Counts its own destruction, so a test can see when the application released it.
struct Tracked {
  explicit Tracked(std::shared_ptr<int> destroyed) : destroyed(std::move(destroyed)) {}
  Tracked(Tracked&&) = default;
  ~Tracked() {
    // Tests that don't count pass nullptr, and a moved-from Tracked holds an empty pointer;
    // neither is counted.
    if (destroyed) ++*destroyed;
  }
  std::shared_ptr<int> destroyed;
  int value = 0;
  // Owned by the entity's value, so releasing the entity ends this task and subscription.
  Task<void> task;
  Subscription subscription;
};

TEST(Entity, UpdateAndReadSeeTheSameValue) {
  TestApp app;
  auto entity = app.cx().new_entity<Tracked>([] { return Tracked(nullptr); });
  const int returned =
      entity.update(app.cx(), [](Tracked& t, Context<Tracked>&) { return t.value = 7; });
  EXPECT_EQ(returned, 7);
  EXPECT_EQ(entity.read(app.cx()).value, 7);
}

TEST(Entity, WeakHandleFailsOnceTheLastStrongHandleWent) {
  TestApp app;
  auto destroyed = std::make_shared<int>(0);
  std::optional<Entity<Tracked>> strong =
      app.cx().new_entity<Tracked>([&] { return Tracked(destroyed); });
  // A second strong handle, so resetting the first one below doesn't release the entity.
  auto copy = *strong;
  const WeakEntity<Tracked> weak = strong->downgrade();

  strong.reset();
  EXPECT_TRUE(weak.upgrade()) << "a copy of the strong handle still holds it";
  EXPECT_EQ(*destroyed, 0);

  { auto last = std::move(copy); }
  EXPECT_EQ(*destroyed, 1);
  EXPECT_FALSE(weak.upgrade());
  // Once the entity is gone, update through the weak handle returns false for a void callback and
  // nullopt for a value-returning one.
  EXPECT_FALSE(weak.update(app.cx(), [](Tracked& t, Context<Tracked>&) { t.value = 1; }));
  EXPECT_EQ(weak.update(app.cx(), [](Tracked& t, Context<Tracked>&) { return t.value; }),
            std::nullopt);
  EXPECT_EQ(app.cx().state().entity_count(), 0u);
}

TEST(Entity, ReleaseInsideAnUpdateWaitsUntilTheUpdateEnds) {
  TestApp app;
  auto destroyed = std::make_shared<int>(0);
  std::optional<Entity<Tracked>> doomed =
      app.cx().new_entity<Tracked>([&] { return Tracked(destroyed); });
  auto other = app.cx().new_entity<Tracked>([] { return Tracked(nullptr); });
  int seen_inside = -1;
  other.update(app.cx(), [&](Tracked&, Context<Tracked>&) {
    // Releases the last handle during another entity's update; destruction waits until that update
    // returns.
    doomed.reset();
    seen_inside = *destroyed;
  });
  EXPECT_EQ(seen_inside, 0);
  EXPECT_EQ(*destroyed, 1);
}

TEST(Entity, ReleaseTakesItsTasksAndSubscriptionsAlong) {
  TestApp app;
  auto source = app.cx().new_entity<Tracked>([] { return Tracked(nullptr); });
  int ticks = 0;
  int notified = 0;
  auto owner =
      std::make_unique<Entity<Tracked>>(app.cx().new_entity<Tracked>([&](Context<Tracked>& cx) {
        Tracked t(nullptr);
        // Ticks every 100ms: after 250ms it has ticked at 100 and 200, giving 2.
        t.task = cx.spawn([&ticks](WeakEntity<Tracked>, AppContext cx) -> Task<void> {
          for (;;) {
            co_await cx.timer(100ms);
            ++ticks;
          }
        });
        t.subscription = cx.observe(
            source, [&notified](Tracked&, Entity<Tracked>, Context<Tracked>&) { ++notified; });
        return t;
      }));
  app.advance(250ms);
  source.update(app.cx(), [](Tracked&, Context<Tracked>& cx) { cx.notify(); });
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(notified, 1);

  // Releasing the owner should drop its task, with the pending timer, and its subscription: a
  // further second of clock and a notify change neither count.
  owner.reset();
  app.advance(1s);
  source.update(app.cx(), [](Tracked&, Context<Tracked>& cx) { cx.notify(); });
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(app.cx().state().timers().size(), 0u);
}

TEST(EntityDeathTest, AnEntityReadOffTheMainThreadEndsTheProgram) {
  // The death statement starts a thread, which gtest's threadsafe style supports by running the
  // statement in a freshly started process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TestApp app;
        auto entity = app.cx().new_entity<Tracked>([] { return Tracked(nullptr); });
        std::thread([&] { (void)entity.read(app.cx()).value; }).join();
      },
      "an entity read off the main thread");
}

}  // namespace
}  // namespace halcyra::gui
