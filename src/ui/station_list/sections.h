#pragma once
// What the stations tab lists: the stations matching a search text and the sections shown
// above the whole catalogue while no search is entered. Pure; main thread or any other.

#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "station/station.h"

namespace halcyra::ui::station_list {

inline constexpr std::string_view FAVORITES_TITLE = "Favorites";
inline constexpr std::string_view RECENT_TITLE = "Recently played";
inline constexpr std::string_view ALL_STATIONS_TITLE = "All stations";
// "Recently played" lists at most this many stations.
inline constexpr std::size_t MAX_RECENT_SHOWN = 5;

// The stations in display order whose folded "name country" holds every folded word of
// `text` (split at white space); the whole catalogue when `text` has no word.
std::vector<const station::Station*> matching_stations(std::string_view text);
// Sorts the catalogue and folds its search keys now, which the first matching does
// otherwise; any thread, once.
void prepare_matching();

struct Section {
  std::string_view title;
  std::vector<const station::Station*> stations;
};

// "Favorites" (in display order) and "Recently played" (newest first, favourites left
// out, at most MAX_RECENT_SHOWN), each only when it has a station; none while searching.
std::vector<Section> shown_sections(const settings::Settings& settings, bool searching);

}  // namespace halcyra::ui::station_list
