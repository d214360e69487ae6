/*
 * Interactivity works in its element's frame phases. Prepaint inserts a hitbox clipped to the
 * current content mask and opens a hover group, which end_prepaint closes. paint_style reads hover
 * state to choose the style. paint registers pointer, wheel, click, drag, tooltip and focus
 * listeners against that hitbox. push_dispatch and pop_dispatch bracket the element's node in the
 * key dispatch tree.
 */
#include "gui/elements/element_input.h"

#include <algorithm>

#include "gui/elements/view.h"
#include "gui/elements/window.h"

namespace halcyra::gui {

// A plain box gets no hitbox, and then paint registers none of its listeners.
bool Interactivity::needs_hitbox(const Style& style, bool scrolls) const {
  return hover_style || group || occludes || !mouse_down.empty() || !mouse_down_out.empty() ||
         !mouse_up.empty() || !mouse_up_out.empty() || !mouse_move.empty() ||
         !scroll_wheel.empty() || !click.empty() || drag_source || !drag_move.empty() || tooltip ||
         focus || style.cursor || scrolls;
}

void Interactivity::prepaint(Bounds bounds, Window& window, const Style& style, bool scrolls) {
  Interaction& in = window.interaction();
  // Cleared first, so an element that no longer needs a hitbox keeps none from the last frame.
  hitbox_.reset();
  if (needs_hitbox(style, scrolls)) {
    // Clipping to the content mask means a part scrolled out of its container's view is never
    // hovered.
    hitbox_ = in.insert_hitbox(bounds.intersect(window.content_mask()), occludes);
    if (style.cursor) in.set_cursor(*hitbox_, *style.cursor);
    if (group) in.push_group(*group, *hitbox_);
  }
  group_hitboxes_.clear();
  // One slot per group hover style, in the same order, so paint_style can index both together; a
  // slot is empty when no hitbox holds that group.
  for (const auto& [name, edit] : group_hover_styles)
    group_hitboxes_.push_back(in.group_hitbox(name));
}

void Interactivity::end_prepaint(Window& window) {
  if (group && hitbox_) window.interaction().pop_group();
}

const Style& Interactivity::paint_style(const Style& style, Window& window) {
  const Interaction& in = window.interaction();
  bool any = false;
  for (std::size_t i = 0; i < group_hover_styles.size(); ++i) {
    if (!group_hitboxes_[i] || !in.is_hovered(*group_hitboxes_[i])) continue;
    // The style is copied once, on the first edit that applies, and later edits stack on the copy.
    // The element's own hover runs last, so it overrides a group hover.
    if (!any) painted_style_ = style;
    any = true;
    group_hover_styles[i].second(StyleEdit(*painted_style_));
  }
  if (hover_style && hitbox_ && in.is_hovered(*hitbox_)) {
    if (!any) painted_style_ = style;
    any = true;
    hover_style(StyleEdit(*painted_style_));
  }
  return any ? *painted_style_ : style;
}

namespace {

template <typename Event, typename Fn>
void listen(Interaction& in, DispatchPhase wanted, Fn fn) {
  in.on_mouse_event([wanted, fn = std::move(fn)](const InputEvent& event, DispatchPhase phase,
                                                 Window& window, AppContext& cx) {
    // Every listener sees every mouse event and keeps only its own phase and event type.
    if (phase != wanted) return;
    if (const auto* e = std::get_if<Event>(&event)) fn(*e, window, cx);
  });
}

}  // namespace

void Interactivity::paint(Bounds bounds, Window& window,
                          const std::optional<ScrollHandle>& scroll) {
  if (!hitbox_) return;
  Interaction& in = window.interaction();
  const HitboxId h = *hitbox_;
  for (auto& [button, fn] : mouse_down)
    listen<MouseDownEvent>(in, DispatchPhase::Bubble,
                           [h, button, fn](const MouseDownEvent& e, Window& w, AppContext& cx) {
                             if (e.button == button && w.interaction().is_hovered(h)) fn(e, w, cx);
                           });
  for (auto& [button, fn] : mouse_down_out)
    listen<MouseDownEvent>(
        in, DispatchPhase::Capture,
        [bounds, button, fn](const MouseDownEvent& e, Window& w, AppContext& cx) {
          // Outside is judged against the full bounds, not the clipped hitbox.
          if (e.button == button && !bounds.contains(e.position)) fn(e, w, cx);
        });
  for (auto& [button, fn] : mouse_up)
    listen<MouseUpEvent>(in, DispatchPhase::Bubble,
                         [h, button, fn](const MouseUpEvent& e, Window& w, AppContext& cx) {
                           if (e.button == button && w.interaction().is_hovered(h)) fn(e, w, cx);
                         });
  for (auto& [button, fn] : mouse_up_out)
    listen<MouseUpEvent>(in, DispatchPhase::Capture,
                         [bounds, button, fn](const MouseUpEvent& e, Window& w, AppContext& cx) {
                           if (e.button == button && !bounds.contains(e.position)) fn(e, w, cx);
                         });
  for (auto& fn : mouse_move) listen<MouseMoveEvent>(in, DispatchPhase::Bubble, fn);
  for (auto& fn : scroll_wheel)
    listen<ScrollWheelEvent>(in, DispatchPhase::Bubble,
                             [h, fn](const ScrollWheelEvent& e, Window& w, AppContext& cx) {
                               if (w.interaction().is_hovered(h)) fn(e, w, cx);
                             });
  if (scroll) {
    float line_height = window.line_height();
    listen<ScrollWheelEvent>(
        in, DispatchPhase::Bubble,
        [h, handle = *scroll, line_height](const ScrollWheelEvent& e, Window& w, AppContext&) {
          Interaction& in = w.interaction();
          if (!in.is_hovered(h)) return;
          // The innermost container under the pointer takes the wheel.
          in.stop_propagation();
          // Offsets run from zero down to minus the maximum. Example: max.y 300, old.y -280,
          // delta.y -50 gives clamp(-330, -300, 0) = -300.
          Point delta = e.delta.in_points(line_height);
          Point max = handle.max_offset(), old = handle.offset();
          Point next{std::clamp(old.x + delta.x, -max.x, 0.0f),
                     std::clamp(old.y + delta.y, -max.y, 0.0f)};
          // At a limit nothing changes, but propagation has already stopped, so outer containers
          // do not scroll either.
          if (next == old) return;
          ScrollHandle shared = handle;
          shared.set_offset(next);
          // Invalidating makes the window draw again with the new offset.
          in.invalidate();
        });
  }
  // The id comes from the ids pushed around this element, so they must still be pushed here.
  const GlobalElementId& id = window.global_id();
  for (auto& fn : click) in.on_click(id, h, fn);
  if (drag_source) in.on_drag(id, h, drag_source->type, drag_source->payload);
  for (auto& [type, fn] : drag_move) in.on_drag_move(type, bounds, fn);
  if (tooltip) in.set_tooltip(id, h, tooltip);
  if (focus) in.track_focus(focus->id(), id);
}

bool Interactivity::push_dispatch(Window& window) const {
  // With nothing to dispatch, no node opens, and false tells the caller not to pop.
  if (key_context.empty() && actions.empty() && !focus) return false;
  std::shared_ptr<ActionListeners> listeners;
  if (!actions.empty()) {
    listeners = std::make_shared<ActionListeners>();
    // The tree belongs to the window, so the listeners may hold on to it.
    for (const ActionListener& listener : actions)
      listeners->on(
          listener.type, listener.phase,
          [&window, handler = listener.handler](const Action& action, ActionContext& acx) {
            // The app context is fetched when the action arrives, not when the listener is built.
            handler(action, acx, window, window.interaction().app());
          });
  }
  std::optional<FocusId> focus_id;
  if (focus) focus_id = focus->id();
  // The listener set is null when there are no actions.
  window.interaction().dispatch_tree().push(key_context, std::move(listeners), focus_id);
  return true;
}

void Interactivity::pop_dispatch(Window& window) {
  window.interaction().dispatch_tree().pop();
}

}  // namespace halcyra::gui
