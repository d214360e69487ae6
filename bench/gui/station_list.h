#pragma once
// A station list shaped like the real one (logo box with an icon, a name and a country on
// the first line, a title cut with "…" on the second), for the benchmarks to draw.

#include <span>
#include <string>
#include <vector>

#include "gui/div.h"
#include "gui/scroll.h"

namespace halcyra::gui::bench {

// `count` titles, every other one too long for its row.
std::vector<std::string> sample_titles(int count);

// The list of one row per title, 350 points wide, scrolled by `handle`.
AnyElement station_list(const ScrollHandle& handle, std::span<const std::string> titles);

}  // namespace halcyra::gui::bench
