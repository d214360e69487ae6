/*
 * Lays out a scrolling column from the entries' heights and builds only the entries near the
 * visible part. render rebuilds tops_ from the heights and gap, reads the scroll handle's bounds
 * and offset from the last layout, picks the run of entries to build, and puts one spacer div in
 * place of the unbuilt entries above and another below, so the column keeps its full height.
 * entry_bounds and visible_range answer from the same tops_, so they follow the heights given to
 * the last render.
 */
#include "gui/elements/windowed_list.h"

#include <algorithm>
#include <utility>

namespace halcyra::gui {

WindowedList::WindowedList(ScrollHandle scroll, ListSpacing spacing)
    : scroll_(std::move(scroll)), spacing_(spacing) {}

Div WindowedList::render(std::span<const float> heights,
                         const std::function<AnyElement(std::size_t)>& build,
                         const Window& window) {
  // tops_ starts at 0 and each entry adds its height plus one gap, so tops_[i] is entry i's top
  // and tops_.back() lies one gap past the last entry; heights {10, 20} with gap 4 give {0, 14,
  // 38}.
  tops_.assign(1, 0);
  for (float height : heights) tops_.push_back(tops_.back() + height + spacing_.gap);
  const std::size_t count = heights.size();

  // A screen above and two below the visible part: a wheel turn or a drag renders the list
  // again before it shows, and no scroll between two renders goes further.
  const float shown = scroll_.bounds().size.height;
  // Before the first layout the bounds have no height, so the window's viewport height stands in.
  const float screen = shown > 0 ? shown : window.viewport_size().height;
  // Where the layout will put the offset: the column may have shrunk under it.
  const float column = spacing_.top + std::max(tops_.back() - spacing_.gap, 0.0f) + spacing_.bottom;
  // The offset's y is negative when scrolled down; with a column of 1000, a screen of 400 and an
  // offset of -900, scrolled becomes min(900, 600) = 600.
  const float scrolled = std::min(-scroll_.offset().y, std::max(column - screen, 0.0f));
  // The visible top in tops_ coordinates, which start below the top padding.
  const float shown_top = scrolled - spacing_.top;
  const std::size_t first = first_ending_below(shown_top - screen);
  // end stops at the first entry whose top is at or past two screens below the visible top, or at
  // the count.
  std::size_t end = first;
  while (end < count && tops_[end] < shown_top + 2 * screen) ++end;
  built_ = {first, end};

  std::vector<AnyElement> children;
  // The spacer stands for entries 0 to first-1; its height leaves off their last gap, because the
  // column's own gap already sits between the spacer and the first built entry.
  if (first > 0) children.emplace_back(div().flex_none().h(tops_[first] - spacing_.gap));
  for (std::size_t i = first; i < end; ++i) children.push_back(build(i));
  // The lower spacer runs from entry end's top to the last entry's bottom, again without a
  // trailing gap, since the column's gap separates it from the last built entry.
  if (end < count)
    children.emplace_back(div().flex_none().h(tops_.back() - spacing_.gap - tops_[end]));
  return div()
      .overflow_y_scroll()
      .track_scroll(scroll_)
      .flex()
      .flex_col()
      .gap(spacing_.gap)
      .pt(spacing_.top)
      .px(spacing_.sides)
      .pb(spacing_.bottom)
      .children(std::move(children));
}

std::optional<Bounds> WindowedList::entry_bounds(std::size_t i) const {
  const Bounds list = scroll_.bounds();
  // A width of zero or less means the list has not been laid out; i + 1 past the last index of
  // tops_ means i is past the last entry.
  if (i + 1 >= tops_.size() || list.size.width <= 0) return std::nullopt;
  // The height works out to heights[i], since the next top holds this entry's height plus one gap.
  return Bounds{{list.left() + spacing_.sides, list.top() + spacing_.top + tops_[i]},
                {list.size.width - 2 * spacing_.sides, tops_[i + 1] - spacing_.gap - tops_[i]}};
}

EntryRange WindowedList::visible_range() const {
  const Bounds list = scroll_.bounds();
  if (list.size.width <= 0) return {};
  // Unlike render, this uses the raw offset with no clamping to the column.
  const float top = -scroll_.offset().y - spacing_.top;
  const float bottom = top + list.size.height;
  // tops_ always holds one more value than there are entries.
  const std::size_t count = tops_.size() - 1;
  const std::size_t first = first_ending_below(top);
  std::size_t end = first;
  while (end < count && tops_[end] < bottom) ++end;
  return {first, end};
}

// A linear scan. An entry that ends exactly at y counts as above it, and the count comes back when
// every entry ends at or above y.
std::size_t WindowedList::first_ending_below(float y) const {
  const std::size_t count = tops_.size() - 1;
  std::size_t i = 0;
  while (i < count && tops_[i + 1] - spacing_.gap <= y) ++i;
  return i;
}

}  // namespace halcyra::gui
