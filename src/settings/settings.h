#pragma once
// The user's persisted preferences: one record, loaded once at start-up and installed as an
// application-wide global; every change is written to disk at once, on the main thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/window_geometry.h"
#include "station/station.h"

namespace halcyra::gui {
class AppContext;
}

namespace halcyra::settings {

// A settings file larger than this is taken as damaged: a real one is a few kilobytes.
inline constexpr std::size_t MAX_FILE_BYTES = 64 * 1024 * 1024;

// At most this many recent stations are kept, newest first.
inline constexpr std::size_t MAX_RECENT_STATIONS = 20;
// At most this many characters (code points) of the search text are read back, as many as
// the search field keeps.
inline constexpr std::size_t MAX_SEARCH_QUERY_CHARS = 4000;

// Fields in the order of the keys in the file.
struct Settings {
  std::set<std::string> favorite_station_urls;   // byte order, no duplicates
  std::vector<std::string> recent_station_urls;  // newest first, at most MAX_RECENT_STATIONS
  std::optional<std::string> last_station_url;
  std::string search_query;
  bool always_on_top = false;
  std::optional<std::string> theme;
  float volume = 0.4f;  // 0..1
  bool autoplay = true;
  bool quit_on_close = false;
  WindowRatio window_ratio = WindowRatio::Golden;
  std::optional<WindowPosition> window_position;
  bool check_for_updates = true;

  bool operator==(const Settings&) const = default;

  // A fresh start: the five default favourites and the defaults above.
  static Settings defaults();

  // "settings.json" in the application directory below the config folder; absent without
  // a home directory.
  static std::optional<std::filesystem::path> path();

  // The record in `path()`; the defaults when there is no file. A file that cannot be read
  // or parsed, is larger than MAX_FILE_BYTES, or is not a regular file (a FIFO, a device),
  // is logged, moved aside as "settings.invalid.json" (or, when that is taken, the first
  // free "settings.invalid.N.json" from 2 on) and gives the defaults.
  static Settings load();
  static Settings load_from(const std::filesystem::path& file);

  // Writes the whole record to `path()` through "settings.json.tmp" and a rename; a
  // symbolic link is written through (its target is replaced, the link stays). Failures,
  // and anything but a regular file in the way, leave the old file as it was and are
  // logged as warnings.
  void save() const;
  void save_to(const std::filesystem::path& file) const;

  // The one way to change the settings while the program runs. On the main thread: applies
  // `change` to the application-wide global, saves it and refreshes every window. The
  // global must be installed.
  static void update(gui::AppContext& cx, const std::function<void(Settings&)>& change);
  // As `update`, without the refresh: for a change that nothing drawn depends on.
  static void update_quietly(gui::AppContext& cx, const std::function<void(Settings&)>& change);

  // Makes `url` the last station and the newest recent one, without a duplicate.
  void record_recent(std::string_view url);

  // Adds `url` to the favourites, or removes it when it is there.
  void toggle_favorite(std::string_view url);

  // For each recent address in order, the first of `stations` with that address.
  std::vector<const station::Station*> recents_among(
      std::span<const station::Station* const> stations) const;
};

}  // namespace halcyra::settings
