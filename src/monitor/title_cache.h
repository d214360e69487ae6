#pragma once
// Probed stream titles by station URL, with the time each probe finished, shared by every
// station monitor of the process so that a new one can show recent answers at once.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/runtime/clock.h"

namespace halcyra::monitor {

// Any thread; each call holds the lock only for its own work.
class TitleCache {
 public:
  struct Entry {
    gui::TimePoint probed_at;          // when the probe finished
    std::optional<std::string> title;  // what it found
  };

  // Replaces the entry of `url`.
  void insert(std::string url, gui::TimePoint probed_at, std::optional<std::string> title);

  // A copy of the entry of `url` when its probe finished after `since`.
  std::optional<Entry> finished_after(const std::string& url, gui::TimePoint since) const;
  // Copies of the entries that finished less than `max_age` before `now`, or after it.
  std::vector<std::pair<std::string, Entry>> fresh(gui::TimePoint now, gui::Duration max_age) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The cache of the whole process. Its keys are catalogue URLs, so it needs no bound.
inline TitleCache CACHE;

}  // namespace halcyra::monitor
