/*
 * Implements the shared title cache. Every method holds the one mutex for its whole body, so an
 * insert from a probing thread and a read from a monitor never see a half-written entry.
 */
#include "monitor/title_cache.h"

namespace halcyra::monitor {

void TitleCache::insert(std::string url, gui::TimePoint probed_at,
                        std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(url), Entry{probed_at, std::move(title)});
}

std::optional<TitleCache::Entry> TitleCache::finished_after(const std::string& url,
                                                            gui::TimePoint since) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(url);
  // An entry probed exactly at `since` does not count as newer, and an unknown URL also gives
  // nothing.
  if (found == entries_.end() || found->second.probed_at <= since) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::string, TitleCache::Entry>> TitleCache::fresh(
    gui::TimePoint now, gui::Duration max_age) const {
  std::vector<std::pair<std::string, Entry>> out;
  std::lock_guard lock(mutex_);
  for (const auto& [url, entry] : entries_) {
    // Example with times in seconds: probed at 10 with max_age 30 is kept at now 39 and dropped at
    // now 40.
    if (entry.probed_at + max_age > now) out.emplace_back(url, entry);
  }
  return out;
}

}  // namespace halcyra::monitor
