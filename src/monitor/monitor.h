#pragma once
// The station monitor: what the stations on screen are playing right now, without playing
// them. The station list sets `visible`; every visible station is probed once and again at
// most every 30 s while it stays in view; rows ask `now_playing` and `is_loading`. Probes
// run on the background executor, for the rows on screen only: a probe whose station left
// the view is stopped (a queued one dropped), as are all of them when the monitor goes.
// Everything else here is main-thread state.

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "gui/runtime/context.h"
#include "monitor/title_cache.h"
#include "station/station.h"

namespace halcyra::monitor {

// A blocking one-shot probe of a station's current title; none on any failure, and soon
// after `stop` is asked to stop. Runs on background threads, several at once.
using Prober =
    std::function<std::optional<std::string>(const std::string& url, const std::stop_token& stop)>;

// The program's prober: the HLS title probe for an HLS address, else the ICY one.
std::optional<std::string> probe_title(const std::string& url, const std::stop_token& stop = {});

// The lane of probes, never delaying other background work. Only rows on screen are probed,
// and the lane has a worker for each row that fits the tallest window (about eleven): a
// station that never answers holds up no other row on screen.
inline constexpr gui::Lane PROBE_LANE{"probes", 12};

class StationMonitor {
 public:
  static constexpr std::chrono::milliseconds POLL_INTERVAL{500};
  // A station is probed again once this long has passed since its last probe started.
  static constexpr std::chrono::seconds REPROBE_AFTER{30};
  // A new monitor adopts cached answers younger than this.
  static constexpr std::chrono::seconds CACHE_FRESHNESS{5};

  // Starts the poll loop at once and adopts fresh answers of `cache`.
  static gui::Entity<StationMonitor> create(gui::AppContext& cx, Prober probe = probe_title,
                                            TitleCache& cache = CACHE);

  StationMonitor(StationMonitor&&) = default;
  StationMonitor& operator=(StationMonitor&&) = default;

  // The last title a probe (or the cache) gave for the station; none before one did.
  std::optional<std::string_view> now_playing(const station::Station& station) const;
  // True until one probe of the station has finished (whatever it found) or a title is known.
  bool is_loading(const station::Station& station) const;

  // Stops the probes of stations no longer visible, then starts a probe of every visible
  // station not probed within REPROBE_AFTER and not being probed now. The poll loop calls
  // it every POLL_INTERVAL.
  void fetch_due(gui::Context<StationMonitor>& cx);

  // The stations whose rows are in view; the station list replaces it whole (no notify).
  std::unordered_set<const station::Station*> visible;

 private:
  StationMonitor(Prober probe, TitleCache& cache, gui::TimePoint now)
      : probe_(std::move(probe)), cache_(&cache), created_at_(now) {}
  // A probe under way; dropping its task stops it.
  struct Running {
    gui::Task<void> task;
    // When the station's probe before this one started, if one did.
    std::optional<gui::TimePoint> previous_fetch;
  };

  void adopt_fresh();
  void take_newer_answer(const std::string& url, gui::Context<StationMonitor>& cx);
  void stop_hidden_probes();
  void spawn_probe(std::string url, gui::Context<StationMonitor>& cx);
  void finish_probe(const std::string& url, std::optional<std::string> title,
                    gui::TimePoint finished_at, gui::Context<StationMonitor>& cx);

  Prober probe_;
  TitleCache* cache_;
  gui::Task<void> poll_task_;
  std::unordered_map<std::string, std::string> titles_;         // never shrinks
  std::unordered_map<std::string, gui::TimePoint> last_fetch_;  // start of the last probe
  std::unordered_set<std::string> fetched_;                     // one probe has finished
  std::unordered_map<std::string, Running> running_;
  // When the newest answer this monitor has taken (its own or the cache's) finished.
  std::unordered_map<std::string, gui::TimePoint> answered_at_;
  gui::TimePoint created_at_;
};

}  // namespace halcyra::monitor
