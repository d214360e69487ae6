#include "monitor/monitor.h"

#include <utility>

namespace halcyra::monitor {

gui::Entity<StationMonitor> StationMonitor::create(gui::AppContext& cx, Prober probe,
                                                   TitleCache& cache) {
  return cx.new_entity<StationMonitor>([&](gui::Context<StationMonitor>& cx) {
    StationMonitor monitor(std::move(probe), cache, cx.now());
    monitor.poll_task_ =
        cx.spawn([](gui::WeakEntity<StationMonitor> self, gui::AppContext cx) -> gui::Task<void> {
          while (self.update(cx, [](StationMonitor& monitor, gui::Context<StationMonitor>& cx) {
            monitor.fetch_due(cx);
          })) {
            co_await cx.timer(POLL_INTERVAL);
          }
        });
    monitor.adopt_fresh();
    return monitor;
  });
}

void StationMonitor::adopt_fresh() {
  for (auto& [url, entry] : cache_->fresh(created_at_, CACHE_FRESHNESS)) {
    last_fetch_[url] = entry.probed_at;
    answered_at_[url] = entry.probed_at;
    fetched_.insert(url);
    if (entry.title) titles_[url] = std::move(*entry.title);
  }
}

std::optional<std::string_view> StationMonitor::now_playing(const station::Station& station) const {
  auto found = titles_.find(std::string(station.url));
  if (found == titles_.end()) return std::nullopt;
  return found->second;
}

bool StationMonitor::is_loading(const station::Station& station) const {
  const std::string url(station.url);
  return !fetched_.contains(url) && !titles_.contains(url);
}

void StationMonitor::fetch_due(gui::Context<StationMonitor>& cx) {
  stop_hidden_probes();
  const gui::TimePoint now = cx.now();
  for (const station::Station* station : visible) {
    std::string url(station->url);
    take_newer_answer(url, cx);
    // A probe still running (it ends within its own deadline) is not doubled.
    if (running_.contains(url)) continue;
    std::optional<gui::TimePoint> previous;
    if (auto last = last_fetch_.find(url); last != last_fetch_.end()) {
      // A start stamp after now (adopted from the cache) is not due either.
      if (last->second > now || now - last->second < REPROBE_AFTER) continue;
      previous = last->second;
    }
    last_fetch_[url] = now;
    running_[url].previous_fetch = previous;
    spawn_probe(std::move(url), cx);
  }
}

void StationMonitor::stop_hidden_probes() {
  std::unordered_set<std::string_view> shown;
  for (const station::Station* station : visible) shown.insert(station->url);
  std::erase_if(running_, [&](auto& probe) {
    const auto& [url, running] = probe;
    if (shown.contains(url)) return false;
    // It never answered: the station is due again as if it had not started.
    if (running.previous_fetch)
      last_fetch_[url] = *running.previous_fetch;
    else
      last_fetch_.erase(url);
    return true;
  });
}

void StationMonitor::take_newer_answer(const std::string& url, gui::Context<StationMonitor>& cx) {
  // A probe that another monitor started, still running when this one was built, answers
  // for this monitor too: without it the station would wait for a probe of its own.
  auto seen = answered_at_.find(url);
  auto entry = cache_->finished_after(url, seen == answered_at_.end() ? created_at_ : seen->second);
  if (!entry) return;
  last_fetch_[url] = entry->probed_at;
  finish_probe(url, std::move(entry->title), entry->probed_at, cx);
}

void StationMonitor::spawn_probe(std::string url, gui::Context<StationMonitor>& cx) {
  gui::Task<void> task =
      cx.spawn([url, probe = probe_, cache = cache_](gui::WeakEntity<StationMonitor> self,
                                                     gui::AppContext cx) -> gui::Task<void> {
        // Copies: a job still running when the application ends outlives this task.
        auto job = [probe, url](std::stop_token stop) { return probe(url, stop); };
        std::optional<std::string> title = co_await cx.background().run(std::move(job), PROBE_LANE);
        const gui::TimePoint finished_at = cx.now();
        cache->insert(url, finished_at, title);
        self.update(cx, [&](StationMonitor& monitor, gui::Context<StationMonitor>& cx) {
          monitor.finish_probe(url, std::move(title), finished_at, cx);
          monitor.running_.erase(url);  // this task's own handle: it ends as it returns
        });
      });
  running_[url].task = std::move(task);
}

void StationMonitor::finish_probe(const std::string& url, std::optional<std::string> title,
                                  gui::TimePoint finished_at, gui::Context<StationMonitor>& cx) {
  answered_at_[url] = finished_at;
  if (fetched_.insert(url).second) cx.notify();
  if (!title) return;
  auto [entry, inserted] = titles_.try_emplace(url, *title);
  if (!inserted) {
    if (entry->second == *title) return;
    entry->second = std::move(*title);
  }
  cx.notify();
}

}  // namespace halcyra::monitor
