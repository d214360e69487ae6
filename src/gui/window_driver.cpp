/*
 * Connects a Window to the application and a FrameClock. Invalidation marks the window dirty and
 * asks the clock for a frame, and the clock's callback draws only when a frame is needed. A draw
 * renders the root view, with any shown tooltip on top, into a reused image inside an application
 * update, then presents it, reports cursor changes and runs the callbacks queued for the next
 * frame. Input events reach the window's interaction inside an update.
 */
#include "gui/window_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "gui/deferred.h"
#include "gui/div.h"
#include "gui/tooltip.h"

namespace halcyra::gui {

class WindowDriver::Host : public WindowHost {
 public:
  explicit Host(WindowDriver& owner) : owner_(owner) {}
  // A refresh of all windows always invalidates this one.
  void refresh() override { owner_.invalidate(); }
  void entity_notified(EntityId entity) override {
    const auto& views = owner_.window_.drawn_views();
    // Notifications of views the last frame did not draw are ignored.
    if (std::find(views.begin(), views.end(), entity) != views.end()) owner_.invalidate();
  }

 private:
  WindowDriver& owner_;
};

WindowDriver::WindowDriver(AppContext cx, WindowOptions options, std::unique_ptr<FrameClock> clock)
    : cx_(cx), window_(std::move(options)), clock_(std::move(clock)) {
  // The callback captures this; the driver owns the clock, so both go together.
  clock_->set_callback([this] { draw_if_needed(); });
  window_.interaction().set_app(cx_);
  window_.interaction().set_invalidate([this] { invalidate(); });
  host_ = std::make_shared<Host>(*this);
  // Registration routes refreshes and notifications to invalidate; the destructor removes it.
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
  // An unchanged size and scale ask for no frame.
  if (size == window_.viewport_size() && scale == window_.scale_factor()) return;
  window_.set_viewport_size(size);
  window_.set_scale_factor(scale);
  invalidate();
}

void WindowDriver::invalidate() {
  dirty_ = true;
  clock_->request_frame();
}

void WindowDriver::on_next_frame(std::move_only_function<void(AppContext&)> fn) {
  next_frame_.push_back(std::move(fn));
  // Queued callbacks run after the next draw, in the order they were queued.
  clock_->request_frame();
}

bool WindowDriver::draw_if_needed() {
  if (!needs_frame()) return false;
  draw();
  return true;
}

void WindowDriver::draw() {
  dirty_ = false;
  if (root_) {
    Size size = window_.viewport_size();
    float scale = window_.scale_factor();
    // Each side is rounded to whole device pixels: 100.5 logical at scale 1 gives 101, since
    // lround rounds halves away from zero.
    QSize device(static_cast<int>(std::lround(size.width * scale)),
                 static_cast<int>(std::lround(size.height * scale)));
    if (image_.size() != device || image_.devicePixelRatio() != scale)
      image_ = window_.make_target();
    // Views render inside an update, so what they cause is delivered after the frame.
    cx_.update([this](AppContext&) { window_.draw(frame_root(), image_); });
    ++frames_drawn_;
    if (present_) present_(image_);
    update_cursor();
  }
  // The queue is swapped out first, so callbacks that queue more land in the next frame instead of
  // this loop; they run even when there is no root.
  auto callbacks = std::exchange(next_frame_, {});
  for (auto& fn : callbacks) cx_.update([&fn](AppContext& cx) { fn(cx); });
  // An animation frame asked for during this draw invalidates again, so the clock keeps asking
  // while the animation lasts.
  if (window_.animation_frame_requested()) invalidate();
}

AnyElement WindowDriver::frame_root() {
  const Interaction::ShownTooltip* tooltip = window_.interaction().tooltip();
  // Without a tooltip the root is drawn alone.
  if (!tooltip) return AnyView(*root_);
  // The tooltip sits in a deferred anchored box with the highest int priority, offset from its
  // position and kept a margin inside the window.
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
  // Input can change the cursor, so it is checked after each event without waiting for a frame.
  update_cursor();
}

void WindowDriver::update_cursor() {
  Cursor cursor = window_.interaction().cursor();
  // The listener hears only changes, not every check.
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (cursor_listener_) cursor_listener_(cursor);
}

}  // namespace halcyra::gui
