/*
 * Checks app-wide globals keyed by type. default_global builds one on first use, and observers
 * hear at most once per update however often the global changed. update_global returns its
 * callback's result. Window refreshes are counted even with no window and reach registered windows
 * only after the update that asked for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

struct Cache {
  // Static, so it persists across tests in the process; the test resets it before counting.
  static inline int constructed = 0;
  Cache() { ++constructed; }
  std::vector<std::string> entries;
};

struct Prefs {
  bool dark = false;
};

TEST(Globals, DefaultGlobalIsCreatedOnFirstUseOnly) {
  TestApp app;
  Cache::constructed = 0;
  // Nothing has created a Cache yet, so try_global gives null instead of building one.
  EXPECT_EQ(app.cx().try_global<Cache>(), nullptr);
  app.cx().default_global<Cache>().entries.push_back("a");
  // The second call finds the Cache built by the first; the count stays 1.
  app.cx().default_global<Cache>().entries.push_back("b");
  EXPECT_EQ(Cache::constructed, 1);
  EXPECT_EQ(app.cx().global<Cache>().entries, (std::vector<std::string>{"a", "b"}));
}

TEST(Globals, ObserversHearOfSetsAndUpdatesOncePerUpdate) {
  TestApp app;
  std::vector<bool> seen;
  auto link = app.cx().observe_global<Prefs>(
      [&](AppContext& cx) { seen.push_back(cx.global<Prefs>().dark); });
  // Set outside any update: the observer hears once and reads false.
  app.cx().set_global(Prefs{});
  app.cx().update([](AppContext& cx) {
    // Three changes in one update give one notification, after it, reading the final value: true,
    // toggled to false, then set back to true.
    cx.update_global<Prefs>([](Prefs& p, AppContext&) { p.dark = true; });
    cx.update_global<Prefs>([](Prefs& p, AppContext&) { p.dark = !p.dark; });
    cx.global_mut<Prefs>().dark = true;
  });
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(Globals, UpdateGlobalReturnsItsCallbacksValue) {
  TestApp app;
  app.cx().set_global(Prefs{true});
  const bool was = app.cx().update_global<Prefs>(
      [](Prefs& p, AppContext&) { return std::exchange(p.dark, false); });
  EXPECT_TRUE(was);
  EXPECT_FALSE(app.cx().global<Prefs>().dark);
}

TEST(Globals, RefreshAllWindowsCountsBeforeAnyWindowExists) {
  TestApp app;
  EXPECT_TRUE(app.cx().windows().empty());
  app.cx().refresh_all_windows();
  app.cx().refresh_all_windows();
  // Each call is counted even though there is no window to refresh.
  EXPECT_EQ(app.cx().refresh_count(), 2u);
}

TEST(Globals, RefreshReachesRegisteredWindowsAfterTheUpdate) {
  struct Recorder : WindowHost {
    int refreshes = 0;
    std::vector<EntityId> notified;
    void refresh() override { ++refreshes; }
    void entity_notified(EntityId id) override { notified.push_back(id); }
  };
  TestApp app;
  auto window = std::make_shared<Recorder>();
  app.cx().add_window(window);
  auto model = app.cx().new_entity<Prefs>([] { return Prefs{}; });
  model.update(app.cx(), [&](Prefs&, Context<Prefs>& cx) {
    // Two refreshes inside one update: the window is refreshed once, only after the update
    // returns.
    cx.refresh_all_windows();
    cx.refresh_all_windows();
    cx.notify();
    EXPECT_EQ(window->refreshes, 0);
  });
  EXPECT_EQ(window->refreshes, 1);
  // The notify is reported to the window with the model's id.
  EXPECT_EQ(window->notified, std::vector<EntityId>{model.id()});
}

}  // namespace
}  // namespace halcyra::gui
