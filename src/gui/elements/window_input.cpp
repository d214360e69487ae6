/*
 * Dispatches pointer input for a window against the hitboxes, listeners and sources that elements
 * registered in the last frame, and keeps the hover, click, drag, tooltip, focus and keyed state
 * that lasts across frames. begin_frame empties the per-frame lists and marks keyed slots unused.
 * Elements then insert hitboxes in paint order, after_prepaint recomputes hover, and end_frame
 * drops the untouched keyed slots and re-aims the tooltip. Between frames, dispatch moves the
 * pointer, updates hover, then runs press, move, the capture and bubble listener pass, and release
 * in that order. Any change that alters what is drawn calls invalidate.
 */
#include "gui/elements/window_input.h"

#include <algorithm>
#include <cmath>

#include "gui/elements/tooltip.h"
#include "gui/elements/window.h"

namespace halcyra::gui {

Interaction::Interaction(Window& window) : window_(window) {}

Interaction::~Interaction() = default;

void Interaction::begin_frame() {
  hitboxes_.clear();
  groups_.clear();
  cursors_.clear();
  listeners_.clear();
  clickables_.clear();
  drag_sources_.clear();
  drag_moves_.clear();
  tooltips_.clear();
  focus_tracks_.clear();
  dispatch_tree_.clear();
  input_handlers_.clear();
  // During the frame, keyed_slot or store_keyed marks a slot used again, and end_frame erases the
  // rest, so keyed state lives only while consecutive frames ask for it.
  for (auto& [key, slot] : keyed_) slot.used = false;
}

void Interaction::after_prepaint() {
  // Painting asks about hover against this frame's geometry.
  hovered_ = hit_test(mouse_position_);
}

void Interaction::end_frame() {
  std::erase_if(keyed_, [](const auto& entry) { return !entry.second.used; });
  // This frame's tooltip sources and hover may differ from the last, so the target is picked
  // again.
  update_tooltip_target();
}

HitboxId Interaction::insert_hitbox(Bounds bounds, bool occludes) {
  // Ids are the index plus one, so id 0 never names a hitbox; the third hitbox of a frame gets id
  // 3 and sits at hitboxes_[2]. Ids restart every frame.
  HitboxId id = static_cast<HitboxId>(hitboxes_.size() + 1);
  hitboxes_.push_back({id, bounds, occludes});
  return id;
}

const Hitbox* Interaction::hitbox(HitboxId id) const {
  // This rejects 0 and any id past this frame's count.
  return id >= 1 && id <= hitboxes_.size() ? &hitboxes_[id - 1] : nullptr;
}

// This walks from the last inserted, topmost hitbox down, collecting each one that holds the point
// and stopping after the first occluding one, so the result runs top-down. With hitboxes 1 to 4
// all holding the point and 3 occluding, the result is [4, 3].
std::vector<HitboxId> Interaction::hit_test(Point position) const {
  std::vector<HitboxId> hit;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
    if (!it->bounds.contains(position)) continue;
    hit.push_back(it->id);
    if (it->occludes) break;
  }
  return hit;
}

bool Interaction::is_hovered(HitboxId id) const {
  return std::find(hovered_.begin(), hovered_.end(), id) != hovered_.end();
}

void Interaction::set_hovered(std::vector<HitboxId> hovered) {
  // An unchanged hover set requests no frame and leaves the tooltip timer running.
  if (hovered == hovered_) return;
  hovered_ = std::move(hovered);
  invalidate();
  update_tooltip_target();
}

void Interaction::push_group(const std::string& name, HitboxId id) {
  groups_.emplace_back(name, id);
}

void Interaction::pop_group() {
  groups_.pop_back();
}

std::optional<HitboxId> Interaction::group_hitbox(const std::string& name) const {
  // Searching from the back finds the innermost push of that name.
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

void Interaction::set_cursor(HitboxId id, Cursor cursor) {
  cursors_.emplace_back(id, cursor);
}

Cursor Interaction::cursor() const {
  // Hovered ids run from the top down; the first with a cursor wins.
  for (HitboxId id : hovered_)
    for (auto it = cursors_.rbegin(); it != cursors_.rend(); ++it)
      if (it->first == id) return it->second;
  return Cursor::Default;
}

void Interaction::on_click(GlobalElementId element, HitboxId hitbox, ClickListener listener) {
  clickables_.push_back({std::move(element), hitbox, std::move(listener)});
}

void Interaction::on_drag(GlobalElementId element, HitboxId hitbox, std::type_index type,
                          std::function<std::any()> payload) {
  drag_sources_.push_back({std::move(element), hitbox, type, std::move(payload)});
}

void Interaction::on_drag_move(std::type_index type, Bounds bounds, DragMoveListener listener) {
  drag_moves_.push_back({type, bounds, std::move(listener)});
}

void Interaction::set_tooltip(GlobalElementId element, HitboxId hitbox, TooltipBuilder builder) {
  tooltips_.push_back({std::move(element), hitbox, std::move(builder)});
}

void Interaction::track_focus(FocusId id, GlobalElementId element) {
  focus_tracks_.emplace_back(id, std::move(element));
}

void Interaction::focus(const FocusHandle& handle) {
  // Refocusing the same handle is a no-op and requests no frame.
  if (focused_ == handle.id()) return;
  focused_ = handle.id();
  invalidate();
}

void Interaction::blur() {
  if (!focused_) return;
  focused_.reset();
  invalidate();
}

void Interaction::restore_focus(std::optional<FocusId> id) {
  if (focused_ == id) return;
  focused_ = id;
  invalidate();
}

std::optional<GlobalElementId> Interaction::focused_element() const {
  // An empty focused_ matches no tracked id, so nothing is returned while unfocused.
  for (const auto& [id, element] : focus_tracks_)
    if (id == focused_) return element;
  return std::nullopt;
}

void Interaction::handle_input(const FocusHandle& handle, std::shared_ptr<InputHandler> handler) {
  input_handlers_.emplace_back(handle.id(), std::move(handler));
}

std::shared_ptr<InputHandler> Interaction::focused_input_handler() const {
  if (!focused_) return nullptr;
  for (const auto& [id, handler] : input_handlers_)
    if (id == *focused_) return handler;
  return nullptr;
}

std::any* Interaction::keyed_slot(const GlobalElementId& key) {
  auto it = keyed_.find(key);
  if (it == keyed_.end()) return nullptr;
  it->second.used = true;
  return &it->second.value;
}

void Interaction::store_keyed(GlobalElementId key, std::any value) {
  keyed_[std::move(key)] = KeyedSlot{std::move(value), true};
}

void Interaction::run_listeners(const InputEvent& event) {
  // This resets any stop from an earlier event. Capture runs in registration order, bubble in
  // reverse, and a stop in either phase ends the pass.
  propagating_ = true;
  // Listeners may register nothing new between frames, but copy the list in case one
  // causes a synchronous redraw.
  auto listeners = listeners_;
  for (auto& listener : listeners) {
    listener(event, DispatchPhase::Capture, window_, app());
    if (!propagating_) return;
  }
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
    (*it)(event, DispatchPhase::Bubble, window_, app());
    if (!propagating_) return;
  }
}

void Interaction::dispatch(const InputEvent& event) {
  // Every event counts as a change, even when it alters nothing visible.
  ++changes_;
  mouse_position_ = event_position(event);
  if (std::holds_alternative<MouseExitEvent>(event)) {
    // While a drag lasts the pointer is grabbed and still belongs to the window.
    if (!drag_) {
      mouse_position_ = OUTSIDE;
      set_hovered({});
    }
  } else {
    set_hovered(hit_test(mouse_position_));
  }
  if (const auto* down = std::get_if<MouseDownEvent>(&event)) press(*down);
  if (const auto* moved = std::get_if<MouseMoveEvent>(&event)) move(*moved);
  run_listeners(event);
  // release runs after the listeners, so they still see an active drag on the up event. It resets
  // propagating_, so a listener that stops the up does not suppress the click.
  if (const auto* up = std::get_if<MouseUpEvent>(&event)) release(*up);
}

void Interaction::press(const MouseDownEvent& event) {
  if (event.button != MouseButton::Left) return;
  // Clicks are tracked apart from the listeners, so a stopped press still gives its click.
  pressed_down_ = event;
  pressed_elements_.clear();
  // Elements whose clickable hitbox is hovered at press time are remembered; release clicks only
  // those still hovered.
  for (const Clickable& c : clickables_)
    if (is_hovered(c.hitbox)) pressed_elements_.push_back(c.element);
  pending_drag_.reset();
  // The topmost hovered drag source becomes pending; its payload factory is not called until the
  // threshold is passed.
  for (auto it = drag_sources_.rbegin(); it != drag_sources_.rend(); ++it) {
    if (!is_hovered(it->hitbox)) continue;
    pending_drag_ = PendingDrag{it->type, it->payload, event.position};
    break;
  }
  if (shown_tooltip_) {
    shown_tooltip_.reset();
    invalidate();
  }
}

void Interaction::move(const MouseMoveEvent& event) {
  if (pending_drag_ && event.pressed == MouseButton::Left) {
    Point d = event.position - pending_drag_->start;
    // With DRAG_THRESHOLD 2, a move from (10,10) to (11,11) covers about 1.41 and stays pending,
    // while a move to (12,10) covers 2 and starts the drag.
    if (std::hypot(d.x, d.y) >= DRAG_THRESHOLD) {
      drag_ = Drag{pending_drag_->type, pending_drag_->payload()};
      pending_drag_.reset();
      if (grab_) grab_(true);
      invalidate();
    }
  }
  if (!drag_) return;
  auto moves = drag_moves_;
  for (DragMove& m : moves)
    if (m.type == drag_->type) m.listener(event, m.bounds, drag_->payload, window_, app());
}

void Interaction::release(const MouseUpEvent& event) {
  if (event.button != MouseButton::Left) return;
  bool was_dragging = drag_.has_value();
  pending_drag_.reset();
  if (was_dragging) {
    drag_.reset();
    if (grab_) grab_(false);
    invalidate();
  }
  auto pressed = std::exchange(pressed_elements_, {});
  auto down = std::exchange(pressed_down_, std::nullopt);
  // A release that ends a drag gives no click, nor does one without a recorded left press.
  if (was_dragging || !down) return;
  propagating_ = true;
  auto clickables = clickables_;
  // Clickables are tried topmost first; stop_propagation inside a click listener ends the loop.
  for (auto it = clickables.rbegin(); it != clickables.rend() && propagating_; ++it) {
    if (!is_hovered(it->hitbox)) continue;
    // Pressing one button and releasing over another clicks neither.
    if (std::find(pressed.begin(), pressed.end(), it->element) == pressed.end()) continue;
    it->listener(ClickEvent{*down, event}, window_, app());
  }
}

void Interaction::update_tooltip_target() {
  std::optional<GlobalElementId> target;
  for (auto it = tooltips_.rbegin(); it != tooltips_.rend(); ++it) {
    if (!is_hovered(it->hitbox)) continue;
    target = it->element;
    break;
  }
  if (target == tooltip_target_) return;
  tooltip_target_ = target;
  // The previous delay task is replaced whenever the target changes.
  tooltip_delay_ = Task<void>();
  if (shown_tooltip_) {
    shown_tooltip_.reset();
    invalidate();
  }
  // Without an app context no timer is spawned, so no tooltip appears.
  if (!target || !app_) return;
  tooltip_delay_ = app_->spawn([this, element = *target](AppContext cx) -> Task<void> {
    co_await cx.timer(TOOLTIP_DELAY);
    cx.update([&](AppContext&) { show_tooltip(element); });
  });
}

void Interaction::show_tooltip(const GlobalElementId& element) {
  for (TooltipSource& source : tooltips_) {
    // Hover is checked again because the pointer may have left during the delay. A builder
    // returning nullopt shows nothing, and the anchor is the pointer position at build time.
    if (source.element != element || !is_hovered(source.hitbox)) continue;
    std::optional<AnyView> view = source.builder(window_, app());
    if (!view) return;
    shown_tooltip_ =
        std::make_unique<ShownTooltip>(ShownTooltip{std::move(*view), mouse_position_});
    invalidate();
    return;
  }
}

}  // namespace halcyra::gui
