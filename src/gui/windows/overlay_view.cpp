/*
 * Renders an overlay's tree into a layout engine of its own, keeping the tree, its layout, the box
 * it was last placed in and its animation-frame flag in state shared with the window. A full frame
 * runs request_layout, prepaint and paint; an overlay-only frame replays the same three steps on
 * the saved box.
 */
#include "gui/windows/overlay_view.h"

namespace halcyra::gui {

void OverlayView::State::render_tree(Window& window) {
  // Assigning here resets the flag at the start of each frame's render; prepaint only adds to it.
  asked = window.frame_request_of([&] { tree = render(window); });
}

void OverlayView::State::prepaint(Bounds bounds, Window& window) {
  placed = bounds;
  // The whole layout pass runs inside the request check, so a request made while laying out or
  // preparing also counts.
  const bool prepaint_asked = window.frame_request_of([&] {
    layout.clear();
    window.push_layout_engine(layout);
    root = tree.request_layout(window);
    layout.compute(root, bounds.size);
    // The tree's own layout has its origin at the top left of this box.
    window.push_element_offset(bounds.origin - window.element_offset());
    tree.prepaint(window);
    window.pop_element_offset();
    window.pop_layout_engine();
  });
  asked = asked || prepaint_asked;
}

void OverlayView::State::paint(Window& window) {
  window.push_layout_engine(layout);
  tree.paint(window);
  window.pop_layout_engine();
}

LayoutId OverlayView::request_layout(Window& window) {
  state_->render_tree(window);
  Style fill;
  fill.layout.position = Position::Absolute;
  fill.layout.inset = Edges<Length>::all(0);
  // Absolutely positioned with zero inset and no children, so the box covers its parent.
  return window.request_layout(fill, {});
}

void OverlayView::prepaint(Bounds bounds, Window& window) {
  state_->prepaint(bounds, window);
}

void OverlayView::paint(Bounds, Window& window) {
  // The redraw callback holds its own copy of the shared state, so it can outlive this element.
  std::shared_ptr<State> state = state_;
  window.paint_overlay(
      entity_id_, state->asked, [&] { state->paint(window); },
      [state](Window& w) {
        state->render_tree(w);
        state->prepaint(state->placed, w);
        state->paint(w);
        if (state->asked) w.request_animation_frame();
      });
}

}  // namespace halcyra::gui
