#include "monitor/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::monitor {
namespace {

using namespace std::chrono_literals;
using station::STATIONS;

// Answers probes from a script on the background threads; can hold them until released or
// told to stop.
class FakeProber {
 public:
  Prober prober() {
    return
        [this](const std::string& url, const std::stop_token& stop) { return answer(url, stop); };
  }
  void answer_with(std::string_view url, std::optional<std::string> title) {
    std::lock_guard lock(mutex_);
    answers_[std::string(url)] = std::move(title);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` probes have started.
  bool wait_for_calls(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return calls_.size() >= count; });
  }
  std::size_t calls_of(std::string_view url) const {
    std::lock_guard lock(mutex_);
    return std::ranges::count(calls_, url);
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    auto sorted = calls_;
    std::ranges::sort(sorted);
    return sorted;
  }
  // The held probes that were told to stop, sorted.
  std::vector<std::string> stopped() const {
    std::lock_guard lock(mutex_);
    auto sorted = stopped_;
    std::ranges::sort(sorted);
    return sorted;
  }

 private:
  std::optional<std::string> answer(const std::string& url, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    calls_.push_back(url);
    changed_.notify_all();
    if (!changed_.wait(lock, stop, [&] { return !held_; })) {
      stopped_.push_back(url);
      return std::nullopt;
    }
    auto found = answers_.find(url);
    return found == answers_.end() ? std::nullopt : found->second;
  }

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::string, std::optional<std::string>> answers_;
  std::vector<std::string> calls_;
  std::vector<std::string> stopped_;
  bool held_ = false;
};

class StationMonitorTest : public ::testing::Test {
 protected:
  const station::Station& a = STATIONS[0];
  const station::Station& b = STATIONS[1];
  const station::Station& c = STATIONS[2];

  gui::Entity<StationMonitor> make_monitor() {
    auto monitor = StationMonitor::create(app.cx(), prober.prober(), cache);
    notifications.push_back(app.cx().observe(
        monitor, [this](gui::Entity<StationMonitor>, gui::AppContext&) { ++notified; }));
    return monitor;
  }
  void show(const gui::Entity<StationMonitor>& monitor,
            std::initializer_list<const station::Station*> stations) {
    monitor.update(app.cx(), [&](StationMonitor& m, gui::Context<StationMonitor>&) {
      m.visible = {stations.begin(), stations.end()};
    });
  }
  const StationMonitor& read(const gui::Entity<StationMonitor>& monitor) {
    return monitor.read(app.cx());
  }

  // Declared before the application, which ends first and waits for running probes.
  FakeProber prober;
  TitleCache cache;
  gui::TestApp app;
  std::vector<gui::Subscription> notifications;
  int notified = 0;
};

TEST_F(StationMonitorTest, OnlyVisibleStationsAreProbed) {
  prober.answer_with(a.url, "Artist - Song");
  auto monitor = make_monitor();
  app.advance(2s);
  EXPECT_TRUE(prober.calls().empty());
  EXPECT_TRUE(read(monitor).is_loading(a));

  show(monitor, {&a, &b});
  app.advance(500ms);
  std::vector<std::string> both{std::string(a.url), std::string(b.url)};
  std::ranges::sort(both);
  EXPECT_EQ(prober.calls(), both);
  const StationMonitor& m = read(monitor);
  EXPECT_FALSE(m.is_loading(a));
  EXPECT_EQ(m.now_playing(a), "Artist - Song");
  EXPECT_FALSE(m.is_loading(b));  // probed, no title
  EXPECT_EQ(m.now_playing(b), std::nullopt);
  EXPECT_TRUE(m.is_loading(c));
  EXPECT_EQ(m.now_playing(c), std::nullopt);
}

TEST_F(StationMonitorTest, AStationIsProbedAgainThirtySecondsAfterItsLastProbeStarted) {
  auto monitor = make_monitor();
  show(monitor, {&a});
  app.run_until_parked();
  ASSERT_EQ(prober.calls_of(a.url), 1u);

  // Out of view for a while and back well within the 30 s.
  show(monitor, {});
  app.advance(10s);
  show(monitor, {&a});
  app.advance(19900ms);
  EXPECT_EQ(prober.calls_of(a.url), 1u) << "at 29.9 s";
  app.advance(100ms);
  EXPECT_EQ(prober.calls_of(a.url), 2u) << "at 30 s";
  app.advance(29s);
  EXPECT_EQ(prober.calls_of(a.url), 2u);
  app.advance(1s);
  EXPECT_EQ(prober.calls_of(a.url), 3u);
}

TEST_F(StationMonitorTest, AStationWhoseProbeStillRunsGetsNoSecondProbe) {
  prober.hold();
  {
    auto monitor = make_monitor();
    show(monitor, {&a});
    app.run_ready();
    ASSERT_TRUE(prober.wait_for_calls(1));
    // The clock moves without waiting for the held probe.
    app.clock().advance(95s);
    app.run_ready();
    EXPECT_EQ(prober.calls_of(a.url), 1u) << "in the monitor that started it";
  }
  // Nor in a monitor built while it runs.
  auto monitor = make_monitor();
  show(monitor, {&a});
  app.run_ready();
  app.clock().advance(5s);
  app.run_ready();
  EXPECT_EQ(prober.calls_of(a.url), 1u) << "in a later monitor";

  EXPECT_TRUE(read(monitor).is_loading(a));

  // Its answer, though started by the monitor that is gone, ends the loading state here and
  // counts as this monitor's probe: the next one is due 30 s after it finished.
  prober.answer_with(a.url, "Late Song");
  prober.release();
  app.run_until_parked();
  const gui::TimePoint finished = app.clock().now();
  app.advance(500ms);
  EXPECT_EQ(prober.calls_of(a.url), 1u);
  EXPECT_FALSE(read(monitor).is_loading(a));
  EXPECT_EQ(read(monitor).now_playing(a), "Late Song");
  app.advance(finished + 30s - app.clock().now() - 1ms);
  EXPECT_EQ(prober.calls_of(a.url), 1u);
  app.advance(500ms);
  EXPECT_EQ(prober.calls_of(a.url), 2u);
}

TEST(StationMonitorCache, ANewMonitorAdoptsCachedAnswersYoungerThanFiveSeconds) {
  const station::Station& a = STATIONS[0];
  const station::Station& b = STATIONS[1];
  struct Case {
    const char* name;
    gui::Duration age;  // negative: the entry lies after now
    bool adopted;
  };
  const Case cases[] = {
      {"just now", 0s, true},     {"4.9 s old", 4900ms, true}, {"5 s old", 5s, false},
      {"an hour old", 1h, false}, {"after now", -1s, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TitleCache cache;
    FakeProber prober;
    gui::TestApp app;
    const gui::TimePoint probed_at = app.clock().now() - test.age;
    cache.insert(std::string(a.url), probed_at, "Cached Song");
    cache.insert(std::string(b.url), probed_at, std::nullopt);
    auto monitor = StationMonitor::create(app.cx(), prober.prober(), cache);
    const StationMonitor& m = monitor.read(app.cx());
    EXPECT_EQ(m.is_loading(a), !test.adopted);
    EXPECT_EQ(m.is_loading(b), !test.adopted);
    EXPECT_EQ(m.now_playing(a),
              test.adopted ? std::optional<std::string_view>("Cached Song") : std::nullopt);
    EXPECT_EQ(m.now_playing(b), std::nullopt);

    monitor.update(app.cx(),
                   [&](StationMonitor& m, gui::Context<StationMonitor>&) { m.visible = {&a}; });
    app.run_until_parked();
    EXPECT_EQ(prober.calls_of(a.url), test.adopted ? 0u : 1u);
    if (test.adopted) {
      // Due 30 s after the cached probe finished.
      app.advance(probed_at + 30s - app.clock().now() - 1ms);
      EXPECT_EQ(prober.calls_of(a.url), 0u);
      app.advance(500ms);
      EXPECT_EQ(prober.calls_of(a.url), 1u);
    }
  }
}

TEST_F(StationMonitorTest, NotifiesOnTheFirstResultAndOnATitleChangeOnly) {
  struct Step {
    std::optional<std::string> answer;
    int notifications;
    std::optional<std::string_view> shown;
  };
  const Step steps[] = {
      {"First", 1, "First"},       // first result
      {"First", 0, "First"},       // same title
      {std::nullopt, 0, "First"},  // a failed probe keeps the earlier title
      {"Second", 1, "Second"},
  };
  auto monitor = make_monitor();
  show(monitor, {&a});
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    prober.answer_with(a.url, steps[i].answer);
    notified = 0;
    app.advance(i == 0 ? 0s : 30s);
    ASSERT_EQ(prober.calls_of(a.url), i + 1);
    EXPECT_EQ(notified, steps[i].notifications);
    EXPECT_EQ(read(monitor).now_playing(a), steps[i].shown);
  }

  // A first result without a title still ends the loading state, with a notification.
  notified = 0;
  show(monitor, {&b});
  app.advance(500ms);
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(read(monitor).is_loading(b));
}

TEST_F(StationMonitorTest, ProbesRunTogetherAndAMonitorDroppedMeanwhileStillFillsTheCache) {
  prober.answer_with(a.url, "Still Written");
  prober.hold();
  {
    auto monitor = make_monitor();
    show(monitor, {&a, &b, &c});
    app.run_ready();
    // All three started in one pass and wait side by side.
    ASSERT_TRUE(prober.wait_for_calls(3));
  }
  app.run_ready();
  prober.release();
  app.run_until_parked();
  EXPECT_EQ(notified, 0);

  auto fresh = cache.fresh(app.clock().now(), StationMonitor::CACHE_FRESHNESS);
  std::ranges::sort(fresh, {}, [](const auto& entry) { return entry.first; });
  ASSERT_EQ(fresh.size(), 3u);
  const auto found =
      std::ranges::find(fresh, std::string(a.url), [](const auto& e) { return e.first; });
  ASSERT_NE(found, fresh.end());
  EXPECT_EQ(found->second.title, "Still Written");

  // And a monitor built now shows it at once.
  auto next = make_monitor();
  EXPECT_EQ(read(next).now_playing(a), "Still Written");
  EXPECT_FALSE(read(next).is_loading(c));
}

}  // namespace
}  // namespace halcyra::monitor
