/*
 * Gives a station's English country name by a linear search of a fixed code table, and hashes a
 * Station from all four of its fields. Those are the same fields that the defaulted equality
 * compares, so equal stations always hash equal.
 */
#include "station/station.h"

#include <algorithm>
#include <utility>

namespace halcyra::station {

namespace {

// Exactly the codes that occur in the catalogue.
constexpr std::pair<std::string_view, std::string_view> COUNTRY_NAMES[] = {
    {"AR", "Argentina"}, {"AT", "Austria"},        {"AU", "Australia"},    {"BE", "Belgium"},
    {"BG", "Bulgaria"},  {"BR", "Brazil"},         {"CA", "Canada"},       {"CH", "Switzerland"},
    {"CL", "Chile"},     {"CO", "Colombia"},       {"CZ", "Czechia"},      {"DE", "Germany"},
    {"DK", "Denmark"},   {"EE", "Estonia"},        {"ES", "Spain"},        {"FI", "Finland"},
    {"FR", "France"},    {"GB", "United Kingdom"}, {"GR", "Greece"},       {"HR", "Croatia"},
    {"HU", "Hungary"},   {"IE", "Ireland"},        {"IN", "India"},        {"IT", "Italy"},
    {"JP", "Japan"},     {"KR", "South Korea"},    {"LT", "Lithuania"},    {"LV", "Latvia"},
    {"MX", "Mexico"},    {"NL", "Netherlands"},    {"NO", "Norway"},       {"NZ", "New Zealand"},
    {"PL", "Poland"},    {"PT", "Portugal"},       {"RO", "Romania"},      {"RS", "Serbia"},
    {"SE", "Sweden"},    {"SI", "Slovenia"},       {"SK", "Slovakia"},     {"TR", "Türkiye"},
    {"UA", "Ukraine"},   {"US", "United States"},  {"ZA", "South Africa"},
};

}  // namespace

std::string_view Station::country_name() const {
  // Codes are compared exactly, so a lower-case code finds no entry.
  const auto* found = std::find_if(std::begin(COUNTRY_NAMES), std::end(COUNTRY_NAMES),
                                   [&](const auto& entry) { return entry.first == country; });
  // A code missing from the table, such as "XX", comes back unchanged as its own name.
  return found == std::end(COUNTRY_NAMES) ? country : found->second;
}

}  // namespace halcyra::station

std::size_t std::hash<halcyra::station::Station>::operator()(
    const halcyra::station::Station& station) const noexcept {
  std::size_t hash = 0;
  // Each mix folds the running hash into the new value with shifts. This makes the result depend
  // on the order of the calls, so swapping two fields' values changes the hash.
  auto mix = [&hash](std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  };
  std::hash<std::string_view> text;
  mix(text(station.name));
  mix(text(station.country));
  mix(text(station.url));
  // An absent logo still contributes a value, so every station mixes four values in the same
  // order.
  mix(std::hash<std::optional<std::string_view>>{}(station.logo));
  return hash;
}
