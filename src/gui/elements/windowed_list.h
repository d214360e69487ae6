#pragma once
// A scrolling column that builds only the entries near what it shows. The owner keeps a
// WindowedList across renders; each render gives the entries' heights and a function that
// builds one entry. The list lays the column out once (heights, gap, padding), builds the
// entries within a screen above and two below the visible part, stands one spacer of their
// height in for the others above and below, and then answers where any entry lies and which
// ones are in view, built or not. Main thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gui/elements/div.h"
#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/elements/window.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

// The column's spacing, in points.
struct ListSpacing {
  float gap = 0;  // between two entries
  float top = 0;
  float sides = 0;  // left and right alike
  float bottom = 0;
};

// A run of entries [first, end).
struct EntryRange {
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const EntryRange&) const = default;
};

class WindowedList {
 public:
  // `scroll` is the list's position; copies of it may outlive the list.
  WindowedList(ScrollHandle scroll, ListSpacing spacing);

  // The scrolling container, to be styled further by the caller (its size, id, listeners).
  // `heights[i]` is entry i's height; `build(i)` makes entry i, which must be that high.
  // Before its first layout the list takes the window's height as its screen.
  Div render(std::span<const float> heights, const std::function<AnyElement(std::size_t)>& build,
             const Window& window);

  // Where entry `i` lies in the window when the list is not scrolled, as the scroll handle's
  // child bounds do; none before the list was laid out or past the last entry.
  std::optional<Bounds> entry_bounds(std::size_t i) const;
  // The entries that overlap the visible part at the current offset; empty before the list
  // was laid out.
  EntryRange visible_range() const;
  // The entries the last render built.
  EntryRange built_range() const { return built_; }

  const ScrollHandle& scroll() const { return scroll_; }

 private:
  ScrollHandle scroll_;
  ListSpacing spacing_;
  // The entries' tops below the top padding, and one more: the end of the last one after a gap.
  std::vector<float> tops_{0};
  EntryRange built_;
  // The first entry whose bottom lies below `y`, below the top padding.
  std::size_t first_ending_below(float y) const;
};

}  // namespace halcyra::gui
