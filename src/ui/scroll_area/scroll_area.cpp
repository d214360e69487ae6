/*
 * Places the scroll bar's thumb from the scroll handle's offset and range, and builds the overlays
 * drawn over the list. There is a fade at each edge that strengthens with the content hidden
 * beyond it and, only while the list scrolls, a track holding a draggable thumb. A press records
 * in `dragging` how far below the thumb's top it was grabbed. Each drag move turns the pointer
 * into a thumb top that drag_thumb_to maps back to an offset, and a release clears `dragging`;
 * listeners reach the area only through the owner's Access.
 */
#include "ui/scroll_area/scroll_area.h"

#include <algorithm>

#include "gui/elements/div.h"
#include "gui/elements/element_input.h"
#include "gui/input/pointer.h"
#include "theme/color.h"

namespace halcyra::ui::scroll_area {
namespace {

// The thumb keeps this far from both ends of the track.
constexpr float TRACK_MARGIN = 2;
constexpr float TRACK_WIDTH = 10;
// With TRACK_MARGIN on its left, the thumb sits centred in the 10-wide track, 2 from either side.
constexpr float THUMB_WIDTH = 6;

// The track's usable length scaled by the visible share of the whole content, whose height is
// max_offset plus visible_height: 200 visible over 600 of range gives 196 × 200 / 800 = 49, while
// 100 over 2000 gives about 4.6 and so MIN_THUMB_LENGTH.
float thumb_length(float visible_height, float max_offset) {
  float length =
      (visible_height - 2 * TRACK_MARGIN) * visible_height / (max_offset + visible_height);
  return length <= MIN_THUMB_LENGTH ? MIN_THUMB_LENGTH : length;
}

// A fade `strength` (0..1) of `color`'s own alpha at the edge, clear at the far end.
gui::Fill fade_fill(float angle, gui::Hsla color, float strength) {
  return gui::linear_gradient(angle, {theme::with_alpha(color, color.a * strength), 0},
                              {theme::with_alpha(color, 0), 1});
}

// The hidden distance as a share of FADE_HEIGHT: 14 points hidden gives 0.5, and 28 or more a full
// fade.
float strength(float hidden) {
  return std::clamp(hidden / FADE_HEIGHT, 0.0f, 1.0f);
}

}  // namespace

// Maps the scrolled share onto the thumb's travel: 200 visible, 600 of range and offset -300 give
// length 49, fraction 0.5, room 147 and a top of 75.5.
std::optional<ThumbGeometry> thumb_geometry(float visible_height, float max_offset, float offset) {
  if (max_offset <= 0) return std::nullopt;
  float length = thumb_length(visible_height, max_offset);
  float fraction = std::clamp(-offset / max_offset, 0.0f, 1.0f);
  float room = visible_height - 2 * TRACK_MARGIN - length;
  return ThumbGeometry{room * fraction + TRACK_MARGIN, length};
}

std::vector<gui::AnyElement> ScrollArea::overlays(gui::Hsla fade, const theme::Theme& theme,
                                                  Access access) {
  // Kept for changed_since_render, which compares the handle against what this render drew.
  last_offset = handle.offset();
  last_max_offset = handle.max_offset();
  const float offset = last_offset.y;
  const float max_offset = last_max_offset.y;
  const gui::Bounds visible = handle.bounds();

  std::vector<gui::AnyElement> out;
  out.emplace_back(gui::div()
                       .id("scroll-fade-top")
                       .absolute()
                       .top(0)
                       .left(0)
                       .right(0)
                       .h(FADE_HEIGHT)
                       .bg(fade_fill(180, fade, strength(-offset))));
  // The content hidden below is the range not yet scrolled: range 600 at offset -590 leaves 10, a
  // fade of 10/28.
  out.emplace_back(gui::div()
                       .id("scroll-fade-bottom")
                       .absolute()
                       .bottom(0)
                       .left(0)
                       .right(0)
                       .h(FADE_HEIGHT)
                       .bg(fade_fill(0, fade, strength(max_offset + offset))));

  std::optional<ThumbGeometry> thumb = thumb_geometry(visible.size.height, max_offset, offset);
  if (!thumb) return out;

  // The thumb's top in window coordinates at this render; a press stores the pointer's distance
  // below it.
  const float grab_origin = visible.top() + thumb->top;
  auto press = [access, grab_origin](const gui::MouseDownEvent& e, gui::Window&,
                                     gui::AppContext& cx) {
    access(cx, [&](ScrollArea& area) {
      area.dragging = e.position.y - grab_origin;
      return true;
    });
  };
  auto release = [access](const gui::MouseUpEvent&, gui::Window&, gui::AppContext& cx) {
    // Reports a change only when a drag was under way, so a release with no drag does not
    // re-render the owner.
    access(cx,
           [](ScrollArea& area) { return std::exchange(area.dragging, std::nullopt).has_value(); });
  };
  auto drag_move = [access](const gui::DragMoveEvent<ScrollbarDrag>& e, gui::Window&,
                            gui::AppContext& cx) {
    access(cx, [&](ScrollArea& area) {
      if (!area.dragging) return false;
      // The pointer measured from the top of the bounds the drag event carries, less the grab
      // offset, so the grabbed point stays under the pointer.
      area.drag_thumb_to(e.event.position.y - e.bounds.top() - *area.dragging);
      return true;
    });
  };

  gui::Hsla hover = theme.muted_foreground;
  out.emplace_back(gui::div()
                       .id("scrollbar")
                       .absolute()
                       .top(0)
                       .bottom(0)
                       .right(0)
                       .w(TRACK_WIDTH)
                       .on_drag_move<ScrollbarDrag>(std::move(drag_move))
                       .child(gui::div()
                                  .id("scrollbar-thumb")
                                  .absolute()
                                  .top(thumb->top)
                                  .left(TRACK_MARGIN)
                                  .w(THUMB_WIDTH)
                                  .h(thumb->length)
                                  .rounded_full()
                                  .bg(dragging ? theme.muted_foreground : theme.faint_foreground)
                                  .hover([hover](gui::StyleEdit s) { std::move(s).bg(hover); })
                                  .on_mouse_down(gui::MouseButton::Left, std::move(press))
                                  .on_mouse_up(gui::MouseButton::Left, release)
                                  .on_mouse_up_out(gui::MouseButton::Left, release)
                                  .on_drag(ScrollbarDrag{})));
  return out;
}

void ScrollArea::drag_thumb_to(float top) {
  const float visible_height = handle.bounds().size.height;
  const float max_offset = handle.max_offset().y;
  if (max_offset <= 0) return;
  float room = visible_height - 2 * TRACK_MARGIN - thumb_length(visible_height, max_offset);
  // A thumb as long as its track cannot move, so a drag cannot scroll.
  if (room <= 0) return;
  // The inverse of thumb_geometry: a top of 75.5 with room 147 gives fraction 0.5, and with range
  // 600 an offset of -300.
  float fraction = std::clamp((top - TRACK_MARGIN) / room, 0.0f, 1.0f);
  handle.set_offset({0, -max_offset * fraction});
}

}  // namespace halcyra::ui::scroll_area
