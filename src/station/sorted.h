#pragma once
// The catalogue in display order.

#include <cstddef>
#include <span>

#include "station/station.h"

namespace halcyra::station::sorted {

// All rows of `STATIONS`, stable-sorted by `natural_cmp` of their names. The list is built
// on first use, exactly once even when threads race, and never changes afterwards.
class DisplayOrder {
 public:
  std::span<const Station* const> rows() const;
  auto begin() const { return rows().begin(); }
  auto end() const { return rows().end(); }
  std::size_t size() const { return rows().size(); }
  const Station& operator[](std::size_t index) const { return *rows()[index]; }
};

inline constexpr DisplayOrder SORTED{};

}  // namespace halcyra::station::sorted
