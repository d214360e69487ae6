/*
 * Checks the built-in station catalogue STATIONS and its display order sorted::SORTED. The
 * catalogue is expected to hold runs of one country each, ordered by country name, with the counts
 * and rows given here. Every stream must be a distinct https address with a path of its own,
 * stations must compare and hash by all four fields, and country_name must name only the
 * catalogue's codes. SORTED is expected to hold a pointer to every row once, in natural_cmp order,
 * and the list must be built only once when many threads use it first. The helpers pick rows by
 * index or name, find a row's display position by address, and split URLs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "station/sorted.h"
#include "station/station.h"
#include "station/text.h"

namespace halcyra::station {
namespace {

// at throws for an index past the end, so a shrunken catalogue fails the test and does not read
// past the end.
const Station& row(std::size_t index) {
  return STATIONS.at(index);
}

// SORTED holds pointers, so the search compares addresses. The station must therefore be a
// reference into STATIONS, not a copy.
std::size_t display_position(const Station& station) {
  auto found = std::find(sorted::SORTED.begin(), sorted::SORTED.end(), &station);
  EXPECT_NE(found, sorted::SORTED.end()) << station.name;
  return static_cast<std::size_t>(found - sorted::SORTED.begin());
}

// The first row with exactly this name is returned. "Super FM" appears twice, so those rows are
// reached through row() instead.
const Station& named(std::string_view name) {
  auto found = std::find_if(STATIONS.begin(), STATIONS.end(),
                            [&](const Station& s) { return s.name == name; });
  EXPECT_NE(found, STATIONS.end()) << name;
  return *found;
}

struct UrlParts {
  std::string_view scheme, host, path, query;
};

UrlParts split_url(std::string_view url) {
  UrlParts parts;
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return parts;
  parts.scheme = url.substr(0, scheme_end);
  std::string_view rest = url.substr(scheme_end + 3);
  auto path_start = rest.find_first_of("/?#");
  parts.host = rest.substr(0, path_start);
  if (path_start == std::string_view::npos) return parts;
  rest = rest.substr(path_start);
  auto query_start = rest.find_first_of("?#");
  parts.path = rest.substr(0, query_start);
  if (query_start != std::string_view::npos) parts.query = rest.substr(query_start);
  return parts;
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](std::string_view suffix) { return text.ends_with(suffix); });
}

// The runs follow English country names, not codes. For example AU (Australia) comes before AT
// (Austria), and HR (Croatia) before CZ (Czechia).
TEST(Catalogue, IsGroupedByCountryInTheOrderOfTheirNames) {
  const std::vector<std::pair<std::string_view, std::size_t>> expected = {
      {"AR", 3}, {"AU", 2}, {"AT", 3}, {"BE", 5}, {"BR", 3},  {"BG", 3}, {"CA", 3}, {"CL", 2},
      {"CO", 3}, {"HR", 4}, {"CZ", 2}, {"DK", 4}, {"EE", 4},  {"FI", 2}, {"FR", 3}, {"DE", 15},
      {"GR", 1}, {"HU", 3}, {"IN", 3}, {"IE", 2}, {"IT", 10}, {"JP", 5}, {"LV", 2}, {"LT", 2},
      {"MX", 2}, {"NL", 8}, {"NZ", 3}, {"NO", 1}, {"PL", 1},  {"PT", 2}, {"RO", 3}, {"RS", 12},
      {"SK", 4}, {"SI", 3}, {"ZA", 3}, {"KR", 2}, {"ES", 5},  {"SE", 1}, {"CH", 5}, {"TR", 4},
      {"UA", 3}, {"GB", 6}, {"US", 38}};
  std::vector<std::pair<std::string_view, std::size_t>> groups;
  for (const Station& station : STATIONS) {
    // A new group starts whenever the code changes, so a country split into two runs would show up
    // twice and fail the comparison.
    if (groups.empty() || groups.back().first != station.country) {
      groups.emplace_back(station.country, 0);
    }
    ++groups.back().second;
  }
  EXPECT_EQ(groups, expected);
  for (std::size_t i = 1; i < groups.size(); ++i) {
    // These throwaway stations exist only to call country_name for a code.
    Station previous{"", groups[i - 1].first, "", std::nullopt};
    Station next{"", groups[i].first, "", std::nullopt};
    EXPECT_LT(previous.country_name(), next.country_name());
  }
}

TEST(Catalogue, EveryRowIsFilledAndTheAnchorRowsAreInPlace) {
  for (const Station& station : STATIONS) {
    EXPECT_FALSE(station.name.empty());
    // An unknown code comes back unchanged from country_name, so this checks that every catalogue
    // code has a name.
    EXPECT_NE(station.country_name(), station.country) << station.name;
  }
  // The two "Super FM" rows, 108 and 113, are told apart by their country checks below.
  const std::vector<std::pair<std::size_t, std::string_view>> anchors = {
      {0, "Rock & Pop 95.9"},  {46, "ROCK ANTENNE"},
      {58, "0N Indie"},        {59, "0N Classic Rock"},
      {108, "Super FM"},       {109, "Blok radio"},
      {113, "Super FM"},       {150, "Radio ROKS Новий Рок"},
      {157, "Radio Paradise"}, {194, "SomaFM Covers"}};
  for (const auto& [index, name] : anchors) EXPECT_EQ(row(index).name, name) << index;
  EXPECT_EQ(row(108).country, "RO");
  EXPECT_EQ(row(113).country, "RS");
}

TEST(Catalogue, NamesFormedFromWebDomainsAreBrandNames) {
  // These rows are named after web domains and are checked to keep the dot.
  for (std::size_t index : {47, 57, 60, 80, 99, 132}) {
    std::string_view name = row(index).name;
    EXPECT_NE(name.find('.'), std::string_view::npos) << index << " " << name;
  }
}

TEST(Catalogue, ExactlyTheFourUnmarkedRowsHaveNoLogo) {
  std::set<std::string_view> without_logo;
  for (const Station& station : STATIONS) {
    if (!station.logo) without_logo.insert(station.name);
  }
  EXPECT_EQ(without_logo, (std::set<std::string_view>{"Sonar 105.3", "Tango Copenhagen Radio",
                                                      "Jazz Sakura", "Laguna"}));
}

TEST(Catalogue, StreamAddressesAreDistinctHttpsStreams) {
  std::set<std::string_view> seen;
  for (const Station& station : STATIONS) {
    SCOPED_TRACE(std::string(station.name) + " " + std::string(station.url));
    EXPECT_TRUE(seen.insert(station.url).second) << "duplicate";
    UrlParts url = split_url(station.url);
    EXPECT_EQ(url.scheme, "https");
    EXPECT_FALSE(url.host.empty());
    // A stream has a path of its own; a bare host or a query is a page or a listener token.
    EXPECT_GT(url.path.size(), 1u);
    EXPECT_TRUE(url.query.empty());
    EXPECT_FALSE(ends_with_any(
        url.path, {".pls", ".m3u", ".asx", ".html", ".htm", ".php", ".asp", ".aspx", "/"}));
    // Only Blok radio is an .m3u8 stream.
    EXPECT_EQ(url.path.ends_with(".m3u8"), station.name == "Blok radio");
    if (station.logo) {
      EXPECT_EQ(split_url(*station.logo).scheme, "https") << *station.logo;
      EXPECT_GT(split_url(*station.logo).path.size(), 1u) << *station.logo;
    }
  }
}

TEST(Catalogue, DefaultStationIsRadioParadise) {
  EXPECT_EQ(named("Radio Paradise").url, DEFAULT_STATION_URL);
}

TEST(Catalogue, StationsCompareAndHashByAllFourFields) {
  Station a{"A", "US", "https://a.example/s", "https://a.example/l.png"};
  Station b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<Station>{}(a), std::hash<Station>{}(b));
  // Taking away only the logo, or changing only the country, makes two stations unequal.
  b.logo.reset();
  EXPECT_NE(a, b);
  Station c = a;
  c.country = "GB";
  EXPECT_NE(a, c);
  // The set size equals STATION_COUNT only if no two rows are equal in all four fields.
  std::unordered_set<Station> all(STATIONS.begin(), STATIONS.end());
  EXPECT_EQ(all.size(), STATION_COUNT);
}

// Lowercase, three-letter, empty and unknown codes all come back exactly as given.
TEST(CountryName, NamesOnlyTheCatalogueCodesByteForByte) {
  struct Case {
    std::string_view code, name;
  };
  for (const Case& c :
       {Case{"TR", "Türkiye"}, Case{"US", "United States"}, Case{"GB", "United Kingdom"},
        Case{"KR", "South Korea"}, Case{"CZ", "Czechia"}, Case{"tr", "tr"}, Case{"TUR", "TUR"},
        Case{"", ""}, Case{"XX", "XX"}}) {
    Station station{"x", c.code, "https://x.example/s", std::nullopt};
    EXPECT_EQ(station.country_name(), c.name) << c.code;
  }
  std::set<std::string_view> codes;
  for (const Station& station : STATIONS) codes.insert(station.country);
  // The 43 codes match the 43 runs in the grouping test.
  EXPECT_EQ(codes.size(), 43u);
}

TEST(DisplayOrder, BeginsWithTheNumberedNames) {
  std::vector<std::string_view> first;
  // Names that start with a digit come before names that start with a letter.
  for (std::size_t i = 0; i < 6; ++i) first.push_back(sorted::SORTED[i].name);
  EXPECT_EQ(first, (std::vector<std::string_view>{"0N Classic Rock", "0N Indie", "1LIVE",
                                                  "1LIVE DIGGI", "947", "Alem FM"}));
}

TEST(DisplayOrder, HoldsEveryRowOnceInNaturalOrder) {
  ASSERT_EQ(sorted::SORTED.size(), STATION_COUNT);
  std::set<const Station*> rows(sorted::SORTED.begin(), sorted::SORTED.end());
  EXPECT_EQ(rows.size(), STATION_COUNT);
  // Equal neighbours are allowed, which the two "Super FM" rows need.
  for (std::size_t i = 1; i < sorted::SORTED.size(); ++i) {
    EXPECT_NE(natural_cmp(sorted::SORTED[i - 1].name, sorted::SORTED[i].name),
              std::strong_ordering::greater)
        << sorted::SORTED[i - 1].name << " / " << sorted::SORTED[i].name;
  }
}

TEST(DisplayOrder, RadioOneChainAndTheTwoSuperFms) {
  std::vector<std::size_t> chain;
  // Natural order compares numbers by value: "Radio 1 …" comes before "Radio 10", which comes
  // before "Radio 101 Rock".
  for (std::string_view name : {"Radio 1", "Radio 1 Bulgaria", "Radio 1 Praha", "Radio 1 Rock",
                                "Radio 10", "Radio 101 Rock"}) {
    chain.push_back(display_position(named(name)));
  }
  EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end()));
  // The Romanian "Super FM" row sits right before the Serbian one.
  EXPECT_EQ(display_position(row(108)) + 1, display_position(row(113)));
  EXPECT_LT(display_position(named("BAYERN 3")), display_position(named("Big B Radio J-Pop")));
}

TEST(DisplayOrder, FirstUseFromManyThreadsBuildsOneList) {
  std::vector<const void*> seen(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // All eight threads may be the first to use SORTED. The jthreads join when the block ends,
      // before the pointers are compared, and a single shared data pointer shows the list was
      // built once.
      threads.emplace_back([&seen, i] { seen[i] = sorted::SORTED.rows().data(); });
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), std::ssize(seen));
  EXPECT_EQ(sorted::SORTED.size(), STATION_COUNT);
}

}  // namespace
}  // namespace halcyra::station
