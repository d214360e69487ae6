#pragma once
// The application-wide cache of decoded station logos and song artwork. Views ask for a
// picture on every render; the first request starts its load in the background, and every
// window renders again once it has finished. Logo loads run on a lane of their own, so a
// list's many logos neither wait behind nor hold up other background work, and a logo load
// that nobody wants any more before it started is not made.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "gui/elements/render_store.h"
#include "gui/runtime/context.h"
#include "images/load.h"

namespace halcyra::images {

// At most this many finished artwork loads stay cached.
inline constexpr std::size_t MAX_ARTWORK = 24;
// The lane of logo loads: a handful of downloads at once, the rest queued in request order.
inline constexpr gui::Lane LOGO_LANE{"logos", 4};

// Whether a queued logo load is still to be made; shared by the cache and the load's job.
enum class LoadTicket { Queued, Started, Dropped };

struct Entry {
  struct Loading {
    // Logo loads only; artwork loads are always made.
    std::shared_ptr<std::atomic<LoadTicket>> ticket;
  };
  struct Ready {
    Loaded loaded;
  };
  // Not tried again while the entry exists.
  struct Failed {};
  std::variant<Loading, Ready, Failed> state;
};

// Told of each picture the cache lets go of, so that the renderer can drop its copies.
using ReleaseHook = std::function<void(gui::AppContext&, const gui::RenderImage&)>;

// An application global, created empty by the first `get`. Main thread only.
struct Images {
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  // Finished artwork loads, failed ones included, oldest first; at most MAX_ARTWORK.
  std::deque<std::string> order;
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries;
  ReleaseHook release;
};

// The picture of `url` when it is loaded; otherwise none, after starting its load when
// none has been started. The first request decides `keep_alpha` (see `load`) for the URL.
std::optional<Loaded> get(std::string_view url, bool keep_alpha, gui::AppContext& cx);

// The picture of `url` when it is loaded, without starting a load.
std::optional<Loaded> peek(std::string_view url, gui::AppContext& cx);

// Drops every logo load not yet started whose URL is not in `wanted`: such a URL is again
// as if never asked for, so that a later `get` starts a new load.
void keep_logo_loads(const std::unordered_set<std::string_view>& wanted, gui::AppContext& cx);

// Installs the hook that evictions call for the image and the glow of each evicted
// artwork. Without one, an eviction only drops the cache's own handles.
void set_release_hook(gui::AppContext& cx, ReleaseHook hook);

}  // namespace halcyra::images
