/*
 * Checks when, and in what order, an entity's effects reach its listeners. Notifications and
 * emitted Changed events queued during an update are delivered only after the outermost update
 * returns. Events keep the order they were emitted in, and a repeated notify in one update is
 * delivered once, reading the model's final state. Deferred calls run at their place in the same
 * flush. Fixture owns a TestApp, one Model entity and a log: tests register listeners through
 * observe and subscribe first, then drive update, then compare the log with what they expect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

// The observer logs value as it reads it when the notification is delivered, so the log shows the
// state at delivery, not at the notify call.
struct Model {
  int value = 0;
};
// The subscriber logs this payload, so the log records the order the events were emitted in.
struct Changed {
  int value;
};

// A model, a log of what its listeners saw, and the subscriptions that feed the log.
struct Fixture {
  TestApp app;
  Entity<Model> model = app.cx().new_entity<Model>([] { return Model{}; });
  std::vector<std::string> log;
  // Each handle kept here keeps its listener registered for the fixture's lifetime; the tests
  // expect a dropped handle to end its listener.
  std::vector<Subscription> subscriptions;

  void observe() {
    subscriptions.push_back(app.cx().observe(model, [this](Entity<Model> m, AppContext& cx) {
      // Reads the model at delivery time; this is how the cases tell that a notify issued before a
      // write still shows the written value.
      log.push_back("notify " + std::to_string(m.read(cx).value));
    }));
  }
  void subscribe() {
    subscriptions.push_back(
        app.cx().subscribe<Changed>(model, [this](Entity<Model>, const Changed& e, AppContext&) {
          log.push_back("event " + std::to_string(e.value));
        }));
  }
  // The update's queued effects are flushed after fn returns, so the log is complete when this
  // call returns.
  void update(const std::function<void(Model&, Context<Model>&)>& fn) {
    model.update(app.cx(), fn);
  }
};

struct OrderCase {
  const char* name;
  std::function<void(Model&, Context<Model>&)> update;
  // The whole log after one update, with the observer registered before the subscriber; name
  // becomes the test's name suffix.
  std::vector<std::string> expected;
};

class EffectOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(EffectOrder, DeliveredAfterTheUpdateInOrder) {
  Fixture f;
  f.observe();
  f.subscribe();
  f.update(GetParam().update);
  EXPECT_EQ(f.log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectOrder,
                         testing::Values(OrderCase{"NotifyThenChangeShowsTheNewState",
                                                   [](Model& m, Context<Model>& cx) {
                                                     // The notify comes before the write but is only
                                                     // queued, so the observer reads 5.
                                                     cx.notify();
                                                     m.value = 5;
                                                   },
                                                   {"notify 5"}},
                                         OrderCase{"EventsKeepTheirOrder",
                                                   [](Model&, Context<Model>& cx) {
                                                     cx.emit(Changed{1});
                                                     cx.emit(Changed{2});
                                                     cx.emit(Changed{3});
                                                   },
                                                   {"event 1", "event 2", "event 3"}},
                                         OrderCase{"NotificationsOfOneUpdateAreDeliveredOnce",
                                                   [](Model& m, Context<Model>& cx) {
                                                     cx.notify();
                                                     cx.emit(Changed{1});
                                                     // A second notify of the same update adds no
                                                     // delivery: the one "notify" line stays where the
                                                     // first notify was queued, ahead of event 1, and
                                                     // reads 2.
                                                     cx.notify();
                                                     m.value = 2;
                                                   },
                                                   {"notify 2", "event 1"}},
                                         OrderCase{"DeferredCallsRunInLine",
                                                   [](Model& m, Context<Model>& cx) {
                                                     cx.emit(Changed{1});
                                                     // Queued between event 1 and the notify, it runs at
                                                     // that place in the flush. The notify delivered
                                                     // after it reads 9, not 3, and its own event 9 lands
                                                     // behind that notify.
                                                     cx.defer([](Model& m, Context<Model>& cx) {
                                                       m.value = 9;
                                                       cx.emit(Changed{m.value});
                                                     });
                                                     m.value = 3;
                                                     cx.notify();
                                                   },
                                                   {"event 1", "notify 9", "event 9"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Effects, NestedUpdatesDeliverOnlyAfterTheOutermost) {
  Fixture f;
  f.observe();
  auto outer = f.app.cx().new_entity<Model>([] { return Model{}; });
  outer.update(f.app.cx(), [&](Model&, Context<Model>& cx) {
    // Nested inside outer's update: the notify below is held until outer's update returns, which
    // is why "inner update returned" is logged first.
    f.model.update(cx, [](Model& m, Context<Model>& cx) {
      m.value = 1;
      cx.notify();
    });
    f.log.push_back("inner update returned");
    // This update calls no notify; the single delivered notification comes from the first inner
    // update and reads the 2 written here.
    f.model.update(cx, [](Model& m, Context<Model>&) { m.value = 2; });
  });
  EXPECT_EQ(f.log, (std::vector<std::string>{"inner update returned", "notify 2"}));
}

TEST(Effects, SubscriptionDroppedInsideItsOwnCallbackHearsNothingMore) {
  Fixture f;
  // Kept in an optional so the callback can reset its own handle.
  std::optional<Subscription> own;
  int calls = 0;
  own = f.app.cx().subscribe<Changed>(f.model, [&](Entity<Model>, const Changed&, AppContext&) {
    ++calls;
    // Drops its own subscription while it is being delivered: the test expects no call for event
    // 2, while the fixture's subscriber, registered later, still hears both events.
    own.reset();
  });
  f.subscribe();
  f.update([](Model&, Context<Model>& cx) {
    cx.emit(Changed{1});
    cx.emit(Changed{2});
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"event 1", "event 2"}));
}

TEST(Effects, SubscriptionEndsWhenDroppedAndLastsWhenDetached) {
  Fixture f;
  int dropped_calls = 0;
  int detached_calls = 0;
  {
    // This handle is destroyed at the end of the block, so it hears only the first update.
    auto dropped =
        f.app.cx().observe(f.model, [&](Entity<Model>, AppContext&) { ++dropped_calls; });
    // The handle is discarded at once, but detach keeps the listener registered: the test expects
    // it to hear both updates.
    f.app.cx().observe(f.model, [&](Entity<Model>, AppContext&) { ++detached_calls; }).detach();
    f.update([](Model&, Context<Model>& cx) { cx.notify(); });
  }
  f.update([](Model&, Context<Model>& cx) { cx.notify(); });
  EXPECT_EQ(dropped_calls, 1);
  EXPECT_EQ(detached_calls, 2);
}

// An observer entity that drops the last handle to itself from its own callback: the
// callback finishes with its captures intact and the entity goes after the flush.
TEST(Effects, CallbackOutlivesTheReleaseOfItsOwner) {
  Fixture f;
  auto destroyed = std::make_shared<bool>(false);
  struct Watcher {
    std::shared_ptr<bool> destroyed;
    Subscription link;
    // A moved-from Watcher holds an empty pointer, so only a Watcher that still owns the flag sets
    // it.
    ~Watcher() {
      if (destroyed) *destroyed = true;
    }
    Watcher(std::shared_ptr<bool> d) : destroyed(std::move(d)) {}
    Watcher(Watcher&&) = default;
  };
  std::optional<Entity<Watcher>> watcher;
  std::string seen;
  watcher = f.app.cx().new_entity<Watcher>([&](Context<Watcher>& cx) {
    Watcher w(destroyed);
    // The callback captures text by value; the test checks that this copy is still readable after
    // the callback released the entity that owns the subscription.
    w.link = cx.observe(f.model, [&, text = std::string("captured text")](Watcher&, Entity<Model>,
                                                                          Context<Watcher>&) {
      // Drops the last strong handle to the observing entity from inside its own callback; the
      // flag is still false on the next line and true once the flush ends.
      watcher.reset();
      seen = text + (*destroyed ? " after release" : " before release");
    });
    return w;
  });
  f.update([](Model&, Context<Model>& cx) { cx.notify(); });
  EXPECT_EQ(seen, "captured text before release");
  EXPECT_TRUE(*destroyed);
}

TEST(Effects, EntityObserversStopWithTheObserver) {
  Fixture f;
  int calls = 0;
  std::optional<Entity<Model>> observer = f.app.cx().new_entity<Model>([&](Context<Model>& cx) {
    // Detached, yet bound to the observing entity: the test expects it to stop once that entity is
    // released.
    cx.observe(f.model, [&](Model&, Entity<Model>, Context<Model>&) { ++calls; }).detach();
    return Model{};
  });
  f.update([](Model&, Context<Model>& cx) { cx.notify(); });
  // Releases the observer between two notifies, so only the first reaches the callback.
  observer.reset();
  f.update([](Model&, Context<Model>& cx) { cx.notify(); });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace halcyra::gui
