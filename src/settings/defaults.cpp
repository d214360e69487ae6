// Apart from the file handling, so that the file form can be read without it.
#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>

#include "settings/settings.h"

namespace halcyra::settings {

Settings Settings::defaults() {
  Settings settings;
  for (std::string_view name :
       {"Radio Paradise", "SomaFM Groove Salad", "WFMU Freeform", "WQXR 105.9 FM", "Jazz24"}) {
    auto row = std::find_if(station::STATIONS.begin(), station::STATIONS.end(),
                            [&](const station::Station& s) { return s.name == name; });
    if (row == station::STATIONS.end()) {
      fmt::print(stderr, "default favourite {} not in catalog\n", name);
      std::abort();
    }
    settings.favorite_station_urls.emplace(row->url);
  }
  return settings;
}

}  // namespace halcyra::settings
