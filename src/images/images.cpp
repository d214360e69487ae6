#include "images/images.h"

#include <utility>
#include <vector>

#include "logging/logging.h"

namespace halcyra::images {

namespace {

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
    if (!keep_alpha) return;
    images.order.push_back(url);
    while (images.order.size() > MAX_ARTWORK) {
      auto node = images.entries.extract(images.order.front());
      images.order.pop_front();
      if (!node) continue;
      if (auto* ready = std::get_if<Entry::Ready>(&node.mapped().state))
        evicted.push_back(std::move(ready->loaded));
    }
  });
  for (const Loaded& loaded : evicted) release_from_renderer(cx, loaded);
  cx.refresh_all_windows();
}

gui::Task<void> load_task(std::string url, bool keep_alpha, std::stop_token stop,
                          gui::AppContext cx) {
  auto job = [url, keep_alpha, stop] { return load(url, keep_alpha, stop); };
  Result<Loaded> result = co_await cx.background().run(std::move(job));
  cx.update([&](gui::AppContext& cx) { finish_load(cx, url, keep_alpha, std::move(result)); });
}

}  // namespace

std::optional<Loaded> get(std::string_view url, bool keep_alpha, gui::AppContext& cx) {
  Images& images = cx.default_global<Images>();
  if (auto it = images.entries.find(url); it != images.entries.end()) {
    if (auto* ready = std::get_if<Entry::Ready>(&it->second.state)) return ready->loaded;
    return std::nullopt;
  }
  images.entries.emplace(std::string(url), Entry{Entry::Loading{}});
  cx.spawn(load_task(std::string(url), keep_alpha, images.loads.token(), cx)).detach();
  return std::nullopt;
}

void set_release_hook(gui::AppContext& cx, ReleaseHook hook) {
  cx.default_global<Images>().release = std::move(hook);
}

}  // namespace halcyra::images
