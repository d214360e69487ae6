/*
 * Turns search text into matching stations and builds the sections shown above the catalogue.
 * Matching folds the text, splits it at Unicode white space, and keeps each station whose prebuilt
 * folded key contains every word as a substring. Keys are built once, in catalogue order, so key i
 * belongs to SORTED[i] and results come out in display order.
 */
#include "ui/station_list/sections.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

#include "station/sorted.h"
#include "station/text.h"

namespace halcyra::ui::station_list {
namespace {

// The pieces of `text` between runs of Unicode white space.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  // U8_NEXT advances at by one code point and sets c negative on a malformed sequence, which then
  // counts as part of a word.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t before = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      // Example: "  jazz  fm" yields "jazz" and "fm"; runs of spaces give no empty words, because
      // a piece is pushed only when before exceeds start.
      if (before > start) found.push_back(text.substr(start, before - start));
      start = at;
    }
  }
  if (length > start) found.push_back(text.substr(start));
  return found;
}

// The folded "name country" of each station in display order.
const std::vector<std::string>& search_keys() {
  // A function-local static is built on the first call and only once, even when the first calls
  // come from several threads.
  static const std::vector<std::string> KEYS = [] {
    std::vector<std::string> keys;
    keys.reserve(station::sorted::SORTED.size());
    for (const station::Station* s : station::sorted::SORTED)
      keys.push_back(station::fold(std::string(s->name) + " " + std::string(s->country_name())));
    return keys;
  }();
  return KEYS;
}

}  // namespace

void prepare_matching() {
  search_keys();
}

std::vector<const station::Station*> matching_stations(std::string_view text) {
  const std::vector<std::string> wanted = words(station::fold(text));
  const std::vector<std::string>& keys = search_keys();
  std::vector<const station::Station*> found;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (std::ranges::all_of(wanted, [&](const std::string& w) { return keys[i].contains(w); }))
      found.push_back(&station::sorted::SORTED[i]);
  return found;
}

std::vector<Section> shown_sections(const settings::Settings& settings, bool searching) {
  if (searching) return {};
  const auto is_favorite = [&](const station::Station* s) {
    return settings.favorite_station_urls.contains(std::string(s->url));
  };
  Section favorites{FAVORITES_TITLE, {}};
  std::ranges::copy_if(station::sorted::SORTED, std::back_inserter(favorites.stations),
                       is_favorite);
  Section recent{RECENT_TITLE, {}};
  // Favourites are skipped before the cap is checked, so up to five non-favourite recents show
  // even when newer recents are favourites.
  for (const station::Station* s : settings.recents_among(station::sorted::SORTED.rows()))
    if (!is_favorite(s) && recent.stations.size() < MAX_RECENT_SHOWN) recent.stations.push_back(s);
  std::vector<Section> shown;
  for (Section* section : {&favorites, &recent})
    if (!section->stations.empty()) shown.push_back(std::move(*section));
  return shown;
}

}  // namespace halcyra::ui::station_list
