#include "monitor/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/testing/app/test_app.h"
#include "support/wait.h"

namespace halcyra::monitor {
namespace {

using namespace std::chrono_literals;
using station::STATIONS;

// Answers probes from a script on the background threads; can hold them until released or
// told to stop, and have some stations never answer (until told to stop).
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
  void never_answer(std::string_view url) {
    std::lock_guard lock(mutex_);
    silent_.emplace(url);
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
  // Waits until `count` probes of `url` have started.
  bool wait_for_calls_of(std::string_view url, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] {
      return static_cast<std::size_t>(std::ranges::count(calls_, url)) >= count;
    });
  }
  // Waits until `count` probes were told to stop.
  bool wait_for_stops(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return stopped_.size() >= count; });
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
    if (!changed_.wait(lock, stop, [&] { return !held_ && !silent_.contains(url); })) {
      stopped_.push_back(url);
      changed_.notify_all();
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
  std::set<std::string, std::less<>> silent_;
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

TEST_F(StationMonitorTest, AProbeStillRunningGetsNoSecondOneAndEndsWithItsMonitor) {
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
  // Leaving the tab stops it: it would hold a worker that the next list's rows need.
  ASSERT_TRUE(prober.wait_for_stops(1));
  EXPECT_EQ(prober.stopped(), std::vector<std::string>{std::string(a.url)});

  prober.answer_with(a.url, "Song");
  prober.release();
  auto monitor = make_monitor();
  EXPECT_TRUE(read(monitor).is_loading(a)) << "a stopped probe left an answer";
  show(monitor, {&a});
  app.run_until_parked();
  EXPECT_EQ(prober.calls_of(a.url), 2u);
  EXPECT_EQ(read(monitor).now_playing(a), "Song");
}

// Runs what is ready until `done` holds, while probes that never answer keep workers busy
// (`run_until_parked` would wait for them); false after 5 s.
bool run_until(gui::TestApp& app, const std::function<bool()>& done) {
  return test_support::wait_until(
      [&] {
        app.run_ready();
        return done();
      },
      5s);
}

// Stations on screen that never answer keep none of the others on screen waiting.
TEST_F(StationMonitorTest, RowsOnScreenNeverWaitBehindAStationThatNeverAnswers) {
  std::unordered_set<const station::Station*> shown;
  for (std::size_t i = 0; i < 4; ++i) {
    prober.never_answer(STATIONS[i].url);
    shown.insert(&STATIONS[i]);
  }
  std::vector<const station::Station*> answering;
  for (std::size_t i = 4; i < 11; ++i) {
    prober.answer_with(STATIONS[i].url, "Song");
    answering.push_back(&STATIONS[i]);
    shown.insert(&STATIONS[i]);
  }
  auto monitor = make_monitor();
  monitor.update(app.cx(),
                 [&](StationMonitor& m, gui::Context<StationMonitor>&) { m.visible = shown; });
  // In the first poll pass: the fake clock does not move.
  EXPECT_TRUE(run_until(app, [&] {
    return std::ranges::all_of(answering,
                               [&](auto* s) { return read(monitor).now_playing(*s) == "Song"; });
  })) << "rows on screen waited";
}

// Stations that never answer fill the whole lane; when the view moves on, their probes
// stop, a probe still queued for a row gone never holds a worker, and the rows now on
// screen get their titles at the next poll.
TEST_F(StationMonitorTest, RowsOnScreenAreProbedFirstWhateverRunsForRowsGone) {
  const std::size_t lane = PROBE_LANE.workers;
  std::unordered_set<const station::Station*> dead;
  for (std::size_t i = 0; i < lane; ++i) {
    prober.never_answer(STATIONS[i].url);
    dead.insert(&STATIONS[i]);
  }
  const station::Station& queued = STATIONS[lane];
  const station::Station& d = STATIONS[lane + 1];
  const station::Station& e = STATIONS[lane + 2];
  prober.never_answer(queued.url);
  prober.answer_with(d.url, "D Song");
  prober.answer_with(e.url, "E Song");
  auto monitor = make_monitor();
  const auto set_visible = [&](std::unordered_set<const station::Station*> stations) {
    monitor.update(app.cx(), [&](StationMonitor& m, gui::Context<StationMonitor>&) {
      m.visible = std::move(stations);
    });
  };
  set_visible(dead);
  app.run_ready();
  ASSERT_TRUE(prober.wait_for_calls(lane));
  // One more row in view waits behind them.
  auto more = dead;
  more.insert(&queued);
  set_visible(more);
  app.clock().advance(StationMonitor::POLL_INTERVAL);
  app.run_ready();
  ASSERT_EQ(app.cx().background().busy(), lane + 1);

  // Scrolled on: the next poll pass comes within POLL_INTERVAL.
  show(monitor, {&d, &e});
  app.clock().advance(StationMonitor::POLL_INTERVAL);
  app.run_ready();
  ASSERT_TRUE(prober.wait_for_stops(lane));
  app.run_until_parked();
  EXPECT_EQ(read(monitor).now_playing(d), "D Song");
  EXPECT_EQ(read(monitor).now_playing(e), "E Song");
  // Dropped before it began, or (when a worker freed by the others took it first) stopped
  // as it began.
  std::vector<std::string> ended_by_stop = prober.stopped();
  EXPECT_LE(prober.calls_of(queued.url), 1u);
  EXPECT_EQ(std::erase(ended_by_stop, queued.url), prober.calls_of(queued.url));
  std::vector<std::string> dead_urls;
  for (const station::Station* s : dead) dead_urls.emplace_back(s->url);
  std::ranges::sort(dead_urls);
  EXPECT_EQ(ended_by_stop, dead_urls);

  // A stopped probe found nothing: back in view, its row is probed at once.
  const station::Station& back = STATIONS[0];
  EXPECT_TRUE(read(monitor).is_loading(back));
  show(monitor, {&back});
  app.clock().advance(StationMonitor::POLL_INTERVAL);
  app.run_ready();
  EXPECT_TRUE(prober.wait_for_calls_of(back.url, 2));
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

TEST_F(StationMonitorTest, ProbesRunTogetherAndStopWhenTheirMonitorGoes) {
  prober.answer_with(a.url, "Never Shown");
  prober.hold();
  {
    auto monitor = make_monitor();
    show(monitor, {&a, &b, &c});
    app.run_ready();
    // All three started in one pass and wait side by side.
    ASSERT_TRUE(prober.wait_for_calls(3));
  }
  ASSERT_TRUE(prober.wait_for_stops(3));
  app.run_until_parked();
  EXPECT_EQ(notified, 0);
  // Nothing was found, so nothing is cached as found.
  EXPECT_TRUE(cache.fresh(app.clock().now(), StationMonitor::CACHE_FRESHNESS).empty());
  auto next = make_monitor();
  EXPECT_TRUE(read(next).is_loading(a));
}

}  // namespace
}  // namespace halcyra::monitor
