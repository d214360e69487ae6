/*
 * Keeps the application-wide picture cache: the first get for a URL records a Loading entry and
 * spawns a background task, whose finish_load replaces it with Ready or Failed, evicts the oldest
 * artwork beyond MAX_ARTWORK and refreshes every window. Only logo entries carry a ticket shared
 * with their job, and whichever of keep_logo_loads and the job first swaps it away from Queued
 * decides whether the load runs.
 */
#include "images/images.h"

#include <utility>
#include <vector>

#include "logging/logging.h"

namespace halcyra::images {

namespace {

// Without an Images global or a release hook nothing is told; otherwise both the image and its
// glow are handed over.
void release_from_renderer(gui::AppContext& cx, const Loaded& loaded) {
  const Images* images = cx.try_global<Images>();
  if (!images || !images->release) return;
  images->release(cx, *loaded.image);
  images->release(cx, *loaded.glow);
}

// Stores the outcome of a load, evicts the oldest artwork beyond MAX_ARTWORK and has every
// window render again.
void finish_load(gui::AppContext& cx, const std::string& url, bool keep_alpha,
                 Result<Loaded> result) {
  Entry entry;
  if (result) {
    entry.state = Entry::Ready{std::move(*result)};
  } else {
    logging::logger<"halcyra::images">().debug("image {}: {}", url, result.error().full());
    entry.state = Entry::Failed{};
  }
  std::vector<Loaded> evicted;
  cx.update_global<Images>([&](Images& images, gui::AppContext&) {
    images.entries.insert_or_assign(url, std::move(entry));
    // Logo results are stored but never ordered or evicted; only artwork counts towards
    // MAX_ARTWORK.
    if (!keep_alpha) return;
    images.order.push_back(url);
    while (images.order.size() > MAX_ARTWORK) {
      auto node = images.entries.extract(images.order.front());
      images.order.pop_front();
      // An empty node means no entry under that URL remains; its place in the order is still given
      // up.
      if (!node) continue;
      if (auto* ready = std::get_if<Entry::Ready>(&node.mapped().state))
        evicted.push_back(std::move(ready->loaded));
    }
  });
  // The hook runs only after the update closure has returned, once the evicted pictures are out of
  // the cache.
  for (const Loaded& loaded : evicted) release_from_renderer(cx, loaded);
  cx.refresh_all_windows();
}

// The application's end stops a load through its job's token.
gui::Task<void> artwork_task(std::string url, gui::AppContext cx) {
  auto job = [url](std::stop_token stop) { return load(url, true, stop); };
  Result<Loaded> result = co_await cx.background().run(std::move(job));
  cx.update([&](gui::AppContext& cx) { finish_load(cx, url, true, std::move(result)); });
}

gui::Task<void> logo_task(std::string url, std::shared_ptr<std::atomic<LoadTicket>> ticket,
                          gui::AppContext cx) {
  auto job = [url, ticket](std::stop_token stop) -> std::optional<Result<Loaded>> {
    LoadTicket queued = LoadTicket::Queued;
    // The job runs the load only if it swaps Queued to Started; once keep_logo_loads has dropped
    // the ticket it returns nothing.
    if (!ticket->compare_exchange_strong(queued, LoadTicket::Started)) return std::nullopt;
    return load(url, false, stop);
  };
  std::optional<Result<Loaded>> result = co_await cx.background().run(std::move(job), LOGO_LANE);
  // A dropped load's entry is gone already, or belongs to a newer request.
  if (!result) co_return;
  cx.update([&](gui::AppContext& cx) { finish_load(cx, url, false, std::move(*result)); });
}

}  // namespace

std::optional<Loaded> get(std::string_view url, bool keep_alpha, gui::AppContext& cx) {
  Images& images = cx.default_global<Images>();
  // Any existing entry prevents a second load: Loading and Failed both answer none, so a failed
  // URL is not retried while its entry exists.
  if (auto it = images.entries.find(url); it != images.entries.end()) {
    if (auto* ready = std::get_if<Entry::Ready>(&it->second.state)) return ready->loaded;
    return std::nullopt;
  }
  if (keep_alpha) {
    images.entries.emplace(std::string(url), Entry{Entry::Loading{}});
    cx.spawn(artwork_task(std::string(url), cx)).detach();
    return std::nullopt;
  }
  auto ticket = std::make_shared<std::atomic<LoadTicket>>(LoadTicket::Queued);
  images.entries.emplace(std::string(url), Entry{Entry::Loading{ticket}});
  cx.spawn(logo_task(std::string(url), std::move(ticket), cx)).detach();
  return std::nullopt;
}

std::optional<Loaded> peek(std::string_view url, gui::AppContext& cx) {
  const Images* images = cx.try_global<Images>();
  if (!images) return std::nullopt;
  auto it = images->entries.find(url);
  if (it == images->entries.end()) return std::nullopt;
  if (auto* ready = std::get_if<Entry::Ready>(&it->second.state)) return ready->loaded;
  return std::nullopt;
}

void keep_logo_loads(const std::unordered_set<std::string_view>& wanted, gui::AppContext& cx) {
  // An entry is erased only if it is a queued logo load not in wanted and its ticket swaps to
  // Dropped before the job starts it.
  std::erase_if(cx.default_global<Images>().entries, [&](const auto& item) {
    const auto* loading = std::get_if<Entry::Loading>(&item.second.state);
    if (!loading || !loading->ticket || wanted.contains(item.first)) return false;
    LoadTicket queued = LoadTicket::Queued;
    return loading->ticket->compare_exchange_strong(queued, LoadTicket::Dropped);
  });
}

void set_release_hook(gui::AppContext& cx, ReleaseHook hook) {
  cx.default_global<Images>().release = std::move(hook);
}

}  // namespace halcyra::images
