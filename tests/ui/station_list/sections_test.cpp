/*
 * Checks how the station list decides which stations to show. The search folds the text and
 * matches its words against each station's name and country. The sections above the full list are
 * built from the favourite and recent addresses in the settings. Stations are named by their place
 * in the display order. Results are compared as lists of names, so a failure prints something
 * readable. Expected lists are written in display order, because matching never reorders the
 * catalogue.
 */
#include "ui/station_list/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station/sorted.h"

namespace halcyra::ui::station_list {
namespace {

// Turns a result into station names, so a failed EXPECT_EQ prints words rather than pointer
// values.
std::vector<std::string> names(const std::vector<const station::Station*>& stations) {
  std::vector<std::string> found;
  for (const station::Station* s : stations) found.emplace_back(s->name);
  return found;
}

// Position 0 is the first station in display order, so tests can pick stations without knowing
// their names.
const station::Station& sorted_at(std::size_t i) {
  return station::sorted::SORTED[i];
}

// Every word must occur somewhere, in any order, after case and accents are folded. "o3" finds
// "Hitradio Ö3", and "radio austria" drops FM4, which lacks "radio". Runs of spaces, tabs or
// U+3000 separate words. "austriaradio" is one word that appears nowhere.
TEST(MatchingStations, FoldedWordsMatchNameAndCountryAnywhereInAnyOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"austria", {"FM4", "Hitradio Ö3", "Radio Wien"}},
      {"AUSTRIA", {"FM4", "Hitradio Ö3", "Radio Wien"}},
      {"o3", {"Hitradio Ö3"}},
      {"Ö3", {"Hitradio Ö3"}},
      {"fm4", {"FM4"}},
      {"radio austria", {"Hitradio Ö3", "Radio Wien"}},
      {"austria radio", {"Hitradio Ö3", "Radio Wien"}},
      {"  wien\t ", {"Radio Wien"}},
      {"wien\u3000austria", {"Radio Wien"}},  // ideographic space splits words too
      {"austriaradio", {}},
      {"zzqx", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(names(matching_stations(c.text)), c.expected);
  }
}

// Text with no words in it filters nothing and returns SORTED.rows() exactly, same pointers in the
// same order.
TEST(MatchingStations, NoWordGivesTheWholeCatalogueInDisplayOrder) {
  for (const char* text : {"", "   ", "\t\n"}) {
    SCOPED_TRACE(text);
    const auto all = matching_stations(text);
    ASSERT_EQ(all.size(), station::STATION_COUNT);
    EXPECT_TRUE(std::ranges::equal(all, station::sorted::SORTED.rows()));
  }
}

// Each found station is mapped to its index in the catalogue. Sorted positions with no equal
// neighbours mean the same order with no duplicates.
TEST(MatchingStations, MatchesKeepTheDisplayOrder) {
  const auto found = matching_stations("radio");
  ASSERT_GT(found.size(), 3u);
  const auto rows = station::sorted::SORTED.rows();
  std::vector<std::ptrdiff_t> positions;
  for (const station::Station* s : found)
    positions.push_back(std::ranges::find(rows, s) - rows.begin());
  EXPECT_TRUE(std::ranges::is_sorted(positions));
  EXPECT_EQ(std::ranges::adjacent_find(positions), positions.end());
}

// Recent entries that are favourites are removed before the cap of five. Eight recents minus the
// favourite url(0) leave seven, and five are shown. Unknown addresses are dropped, and a section
// left empty is not listed at all. A search hides both sections.
TEST(ShownSections, FavoritesThenRecentWithoutFavoritesAtMostFive) {
  const settings::Settings defaults = settings::Settings::defaults();
  struct Case {
    const char* name;
    std::vector<std::string> favorites;
    std::vector<std::string> recents;
    bool searching;
    std::vector<std::pair<std::string, std::size_t>> expected;  // title, count
  };
  auto url = [](std::size_t i) { return std::string(sorted_at(i).url); };
  const std::vector<std::string> default_favorites(defaults.favorite_station_urls.begin(),
                                                   defaults.favorite_station_urls.end());
  const Case cases[] = {
      {"defaults", default_favorites, {}, false, {{"Favorites", 5}}},
      {"nothing saved", {}, {}, false, {}},
      {"searching hides both", {url(0)}, {url(1)}, true, {}},
      {"recent favourite left out",
       {url(0)},
       {url(0), url(1)},
       false,
       {{"Favorites", 1}, {"Recently played", 1}}},
      {"only favourites recent", {url(0)}, {url(0)}, false, {{"Favorites", 1}}},
      {"recent capped at five",
       {url(0)},
       {url(0), url(1), url(2), url(3), url(4), url(5), url(6), url(7)},
       false,
       {{"Favorites", 1}, {"Recently played", 5}}},
      {"unknown addresses skipped",
       {"http://nowhere/a"},
       {"http://nowhere/b", url(3)},
       false,
       {{"Recently played", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings::Settings s;
    s.favorite_station_urls = {c.favorites.begin(), c.favorites.end()};
    s.recent_station_urls = c.recents;
    std::vector<std::pair<std::string, std::size_t>> shown;
    for (const Section& section : shown_sections(s, c.searching))
      shown.emplace_back(std::string(section.title), section.stations.size());
    EXPECT_EQ(shown, c.expected);
  }
}

// Favourites come out in display order whatever order the settings hold: 9 then 2 becomes 2 then
// 9. Recents keep their stored order, with favourite 2 removed: 7, 2, 4 becomes 7, 4.
TEST(ShownSections, FavoritesInDisplayOrderAndRecentNewestFirst) {
  settings::Settings s;
  s.favorite_station_urls = {std::string(sorted_at(9).url), std::string(sorted_at(2).url)};
  s.recent_station_urls = {std::string(sorted_at(7).url), std::string(sorted_at(2).url),
                           std::string(sorted_at(4).url)};
  const auto sections = shown_sections(s, false);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].stations,
            (std::vector<const station::Station*>{&sorted_at(2), &sorted_at(9)}));
  EXPECT_EQ(sections[1].stations,
            (std::vector<const station::Station*>{&sorted_at(7), &sorted_at(4)}));
}

}  // namespace
}  // namespace halcyra::ui::station_list
