#pragma once
// The built-in station catalogue. Stations exist only as rows of `STATIONS`; everything
// else holds a `const Station&` (or pointer) to its row.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace halcyra::station {

struct Station {
  std::string_view name;                 // display name
  std::string_view country;              // ISO 3166-1 alpha-2 code, upper case
  std::string_view url;                  // stream address; a station's identity in stored data
  std::optional<std::string_view> logo;  // logo image address

  // The English name of `country`; the code itself when it is not one of the catalogue's.
  std::string_view country_name() const;

  bool operator==(const Station&) const = default;
};

inline constexpr std::size_t STATION_COUNT = 195;

// Every row, grouped by country, the countries in the order of their English names.
extern const std::array<Station, STATION_COUNT> STATIONS;

// The station played at launch when no saved last station is in the catalogue.
inline constexpr std::string_view DEFAULT_STATION_URL = "https://stream.radioparadise.com/aac-320";

}  // namespace halcyra::station

template <>
struct std::hash<halcyra::station::Station> {
  std::size_t operator()(const halcyra::station::Station& station) const noexcept;
};
