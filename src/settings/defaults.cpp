// Apart from the file handling, so that the file form can be read without it.
#include <fmt/format.h>

#include <algorithm>

#include "error/fatal.h"
#include "settings/settings.h"

namespace halcyra::settings {

Settings Settings::defaults() {
  Settings settings;
  for (std::string_view name :
       {"Radio Paradise", "SomaFM Groove Salad", "WFMU Freeform", "WQXR 105.9 FM", "Jazz24"}) {
    auto row = std::find_if(station::STATIONS.begin(), station::STATIONS.end(),
                            [&](const station::Station& s) { return s.name == name; });
    if (row == station::STATIONS.end()) {
      fatal(fmt::format("default favourite {} not in catalog", name));
    }
    settings.favorite_station_urls.emplace(row->url);
  }
  return settings;
}

}  // namespace halcyra::settings
