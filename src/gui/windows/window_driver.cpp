/*
 * Drives one window: notifications, refreshes, resizes and callbacks only record that a frame is
 * due and ask the frame clock for a tick, and the tick runs draw_if_needed. A frame merges the
 * overlays due with those still animating, then draws the whole window or just those overlays into
 * image_ inside an update and hands the damage to the presenter. It then re-reads the cursor and
 * input-method state, runs the next-frame callbacks and asks for further ticks. Input dispatch
 * re-reads the same cursor and input state afterwards.
 */
#include "gui/windows/window_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/elements/tooltip.h"

namespace halcyra::gui {

class WindowDriver::Host : public WindowHost {
 public:
  explicit Host(WindowDriver& owner) : owner_(owner) {}
  void refresh() override {
    owner_.window_.refresh_all_views();
    owner_.invalidate();
  }
  void entity_notified(EntityId entity) override {
    owner_.window_.view_notified(entity);
    const auto& views = owner_.window_.drawn_views();
    // A view the last frame drew needs the whole window redrawn, and one drawn only as an overlay
    // redraws alone. A view drawn in neither causes no frame.
    if (std::find(views.begin(), views.end(), entity) != views.end())
      owner_.invalidate();
    else if (owner_.window_.draws_overlay(entity))
      owner_.draw_overlay_soon(entity);
  }

 private:
  WindowDriver& owner_;
};

WindowDriver::WindowDriver(AppContext cx, WindowOptions options, std::unique_ptr<FrameClock> clock)
    : cx_(cx), window_(std::move(options)), clock_(std::move(clock)) {
  // A tick after every request was already met draws nothing.
  clock_->set_callback([this] { draw_if_needed(); });
  window_.interaction().set_app(cx_);
  window_.interaction().set_invalidate([this] { invalidate(); });
  // Registered last so the application reaches only a fully built driver; Host keeps a plain
  // reference, so the destructor must unregister it.
  host_ = std::make_shared<Host>(*this);
  host_id_ = cx_.add_window(host_);
}

WindowDriver::~WindowDriver() {
  cx_.remove_window(host_id_);
}

void WindowDriver::set_root(AnyView root) {
  root_.emplace(std::move(root));
  invalidate();
}

void WindowDriver::resize(Size size, float scale) {
  // An unchanged size and scale cause no frame.
  if (size == window_.viewport_size() && scale == window_.scale_factor()) return;
  window_.set_viewport_size(size);
  window_.set_scale_factor(scale);
  invalidate();
}

void WindowDriver::invalidate() {
  dirty_ = true;
  clock_->request_frame();
}

void WindowDriver::draw_overlay_soon(EntityId view) {
  if (std::find(overlays_due_.begin(), overlays_due_.end(), view) == overlays_due_.end())
    overlays_due_.push_back(view);
  clock_->request_frame();
}

void WindowDriver::on_next_frame(std::move_only_function<void(AppContext&)> fn) {
  next_frame_.push_back(std::move(fn));
  clock_->request_frame();
}

bool WindowDriver::draw_if_needed() {
  if (!needs_frame()) return false;
  return draw();
}

bool WindowDriver::draw() {
  // Overlays due from notifications and those that asked the last frame for another are merged
  // without duplicates.
  std::vector<EntityId> overlays = std::exchange(overlays_due_, {});
  for (EntityId view : std::exchange(overlays_animating_, {}))
    if (std::find(overlays.begin(), overlays.end(), view) == overlays.end())
      overlays.push_back(view);
  // A full frame when anything invalidated, or when no overlay is involved, as when only
  // next-frame callbacks made the frame due.
  const bool whole = dirty_ || overlays.empty();
  // Cleared before drawing, so an invalidate caused while drawing schedules another frame.
  dirty_ = false;
  if (root_) {
    Size size = window_.viewport_size();
    float scale = window_.scale_factor();
    QSize device(static_cast<int>(std::lround(size.width * scale)),
                 static_cast<int>(std::lround(size.height * scale)));
    // The target follows the device size: 800 by 600 points at scale 1.5 need a 1200 by 900 image.
    if (image_.size() != device || image_.devicePixelRatio() != scale)
      image_ = window_.make_target();
    // Views render inside an update, so what they cause is delivered after the frame.
    cx_.update([&](AppContext&) {
      // Falls back to a full draw when the window cannot redraw just the overlays.
      if (whole || !window_.redraw_overlays(overlays, image_)) window_.draw(frame_root(), image_);
    });
    ++frames_drawn_;
    // Each damage rectangle adds its area: 100 by 20 device pixels adds 2000.
    for (const QRect& r : window_.damage())
      pixels_presented_ += static_cast<std::int64_t>(r.width()) * r.height();
    if (present_) present_(image_, window_.damage());
    update_cursor();
    update_input_state();
  }
  // Taken out before running, so a callback that asks for another next frame waits for the
  // following one.
  auto callbacks = std::exchange(next_frame_, {});
  for (auto& fn : callbacks) cx_.update([&fn](AppContext& cx) { fn(cx); });
  // An animation frame request from the views makes the next frame a full one.
  if (window_.animation_frame_requested()) invalidate();
  overlays_animating_ = window_.overlays_asking_for_frames();
  // Animating overlays alone ask for a tick without marking the window dirty.
  if (!overlays_animating_.empty()) clock_->request_frame();
  return true;
}

AnyElement WindowDriver::frame_root() {
  const Interaction::ShownTooltip* tooltip = window_.interaction().tooltip();
  // With a tooltip shown, the root is wrapped in a full-size box with a deferred child at the
  // highest priority. That child anchors the tooltip at an offset from its position and keeps it
  // within a margin of the window's edges.
  if (!tooltip) return AnyView(*root_);
  return div()
      .size_full()
      .child(AnyView(*root_))
      .child(deferred(anchored()
                          .position(tooltip->position + TOOLTIP_OFFSET)
                          .snap_to_window_with_margin(TOOLTIP_MARGIN)
                          .child(AnyView(tooltip->view)))
                 .priority(std::numeric_limits<int>::max()));
}

void WindowDriver::dispatch(const InputEvent& event) {
  cx_.update([&](AppContext&) { window_.interaction().dispatch(event); });
  // Handlers may change the cursor, focus or selection, so both are read back after the dispatch.
  update_cursor();
  update_input_state();
}

KeyOutcome WindowDriver::dispatch_key(const KeyInput& key) {
  KeyOutcome outcome = window_.dispatch_key(key);
  update_input_state();
  return outcome;
}

bool WindowDriver::dispatch_action(const Action& action) {
  bool handled = window_.dispatch_action(action);
  update_input_state();
  return handled;
}

bool WindowDriver::with_input_handler(const std::function<void(InputHandler&)>& fn) {
  // The shared pointer keeps the handler alive through the update.
  std::shared_ptr<InputHandler> handler = window_.interaction().focused_input_handler();
  if (!handler) return false;
  cx_.update([&](AppContext&) { fn(*handler); });
  update_input_state();
  return true;
}

void WindowDriver::update_input_state() {
  InputState now;
  now.focus = window_.interaction().focused();
  if (auto handler = window_.interaction().focused_input_handler()) {
    now.has_handler = true;
    // The handler's ranges are read inside an update.
    cx_.update([&](AppContext&) {
      now.selection = handler->selected_text_range();
      now.marked = handler->marked_text_range();
    });
  }
  if (now == input_state_) return;
  // A change with the same focus, such as a new selection, reports Updated; only a different focus
  // reports FocusMoved.
  bool moved = now.focus != input_state_.focus;
  input_state_ = now;
  if (input_listener_) input_listener_(moved ? InputChange::FocusMoved : InputChange::Updated);
}

void WindowDriver::update_cursor() {
  Cursor cursor = window_.interaction().cursor();
  // Listeners hear only actual changes.
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (cursor_listener_) cursor_listener_(cursor);
}

}  // namespace halcyra::gui
