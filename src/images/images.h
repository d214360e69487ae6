#pragma once
// The application-wide cache of decoded station logos and song artwork. Views ask for a
// picture on every render; the first request starts its load in the background, and every
// window renders again once it has finished.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "gui/elements/render_store.h"
#include "gui/runtime/context.h"
#include "gui/runtime/stop_on_drop.h"
#include "images/load.h"

namespace halcyra::images {

// At most this many finished artwork loads stay cached.
inline constexpr std::size_t MAX_ARTWORK = 24;

struct Entry {
  struct Loading {};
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
  gui::StopOnDrop loads;  // stops the running loads when the application ends
};

// The picture of `url` when it is loaded; otherwise none, after starting its load when
// none has been started. The first request decides `keep_alpha` (see `load`) for the URL.
std::optional<Loaded> get(std::string_view url, bool keep_alpha, gui::AppContext& cx);

// Installs the hook that evictions call for the image and the glow of each evicted
// artwork. Without one, an eviction only drops the cache's own handles.
void set_release_hook(gui::AppContext& cx, ReleaseHook hook);

}  // namespace halcyra::images
