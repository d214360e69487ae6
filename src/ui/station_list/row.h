#pragma once
// The pieces of a station row that follow from the station alone.

#include <string_view>

#include "gui/elements/element_id.h"
#include "station/station.h"

namespace halcyra::ui::station_list {

// A row's height, the same for every row: its padding around the text column, which the
// logo and the equalizer slot fit.
float row_height();

// The row's element id: the station's URL with the section title as a named child, so a
// station listed in two sections has two rows.
gui::ElementId row_id(const station::Station& station, std::string_view section_title);

// The loading bar's width, 80 to 149, from the byte length of the station's name.
float placeholder_width(std::string_view name);

// The loading bar's opacity at `progress` (0..1) through its 1.4 s pulse: 1 at the ends,
// 0.4 half way.
float pulse_opacity(float progress);

}  // namespace halcyra::ui::station_list
