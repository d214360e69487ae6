#pragma once
// The custom vertical scroll bar and the two edge fades drawn over a scrolling list. The
// owning view keeps a ScrollArea as a field, lets the framework scroll its list through
// `handle`, and stacks `overlays` over the list in a relatively positioned box that covers
// exactly the visible list.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gui/elements/color.h"
#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/input/pointer.h"
#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "theme/theme.h"

namespace halcyra::ui::scroll_area {

// How far a fade reaches into the list, and the scrolling it takes to reach full strength.
inline constexpr float FADE_HEIGHT = 28;
// The shortest the thumb gets.
inline constexpr float MIN_THUMB_LENGTH = 24;

// The payload of the thumb's drag: it only names the kind of drag.
struct ScrollbarDrag {};

// The thumb within its track, in points below the track's top.
struct ThumbGeometry {
  float top = 0;
  float length = 0;
};

// The thumb for a list `visible_height` high that scrolls `max_offset` at `offset` (0 down
// to -max_offset); none when the list does not scroll.
std::optional<ThumbGeometry> thumb_geometry(float visible_height, float max_offset, float offset);

struct ScrollArea {
  // Runs `change` on the area inside an update of its owner, marking the owner changed
  // when it returns true.
  using Access = std::function<void(gui::AppContext&, const std::function<bool(ScrollArea&)>&)>;

  explicit ScrollArea(gui::ScrollHandle scroll) : handle(std::move(scroll)) {}

  // The overlays for this render: top fade, bottom fade and, when the list scrolls, the
  // scroll bar. `fade` is the colour of the surface under the list; `area_of(view)` finds
  // this area in the owner `V`, for the listeners. Records `last_offset` and
  // `last_max_offset`.
  template <typename V, typename AreaOf>
  std::vector<gui::AnyElement> overlays(gui::Hsla fade, const theme::Theme& theme, AreaOf area_of,
                                        gui::Context<V>& cx) {
    Access access = [owner = cx.weak_entity(), area_of](
                        gui::AppContext& app, const std::function<bool(ScrollArea&)>& change) {
      owner.update(app, [&](V& view, gui::Context<V>& vcx) {
        if (change(area_of(view))) vcx.notify();
      });
    };
    return overlays(fade, theme, std::move(access));
  }
  std::vector<gui::AnyElement> overlays(gui::Hsla fade, const theme::Theme& theme, Access access);

  // Scrolls so that the thumb's top lies `top` points below the track's top, stopping at
  // both ends; nothing when the list does not scroll.
  void drag_thumb_to(float top);

  // Whether the list was scrolled, or its content grew or shrank, since the last render:
  // the owner then renders again.
  bool changed_since_render() const {
    return handle.offset() != last_offset || handle.max_offset() != last_max_offset;
  }

  // The list's wheel listener: once the framework has scrolled the list, the owner `V`
  // renders again if it moved, since what the owner draws follows the offset. `area_of`
  // as for `overlays`.
  template <typename V, typename AreaOf>
  static auto render_after_wheel(AreaOf area_of, gui::Context<V>& cx) {
    return [owner = cx.weak_entity(), area_of](const gui::ScrollWheelEvent&, gui::Window&,
                                               gui::AppContext& app) {
      owner.update(app, [&](V&, gui::Context<V>& vcx) {
        vcx.defer([area_of](V& view, gui::Context<V>& dcx) {
          if (area_of(view).changed_since_render()) dcx.notify();
        });
      });
    };
  }

  std::optional<float> dragging;  // grab offset below the thumb's top while dragged
  gui::ScrollHandle handle;
  gui::Point last_offset;
  gui::Point last_max_offset;
};

}  // namespace halcyra::ui::scroll_area
