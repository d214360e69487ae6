/*
 * Builds, once, a list of pointers to every catalogue row ordered by natural_cmp of their names;
 * DisplayOrder hands it out as a read-only span.
 */
#include "station/sorted.h"

#include <algorithm>
#include <vector>

#include "station/text.h"

namespace halcyra::station::sorted {

namespace {

std::vector<const Station*> build() {
  std::vector<const Station*> rows;
  rows.reserve(STATIONS.size());
  // Pointers into STATIONS, which lives for the whole program.
  for (const Station& station : STATIONS) rows.push_back(&station);
  // Stable, so rows whose names compare equal keep their catalogue order.
  std::stable_sort(rows.begin(), rows.end(), [](const Station* a, const Station* b) {
    return natural_cmp(a->name, b->name) < 0;
  });
  return rows;
}

}  // namespace

std::span<const Station* const> DisplayOrder::rows() const {
  static const std::vector<const Station*> ROWS = build();
  return ROWS;
}

}  // namespace halcyra::station::sorted
