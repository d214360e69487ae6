#pragma once
// A window for tests: the real driver and dispatch on a frame clock that ticks only when
// the test says so, offscreen, so that a test counts frames and drives input by element id.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <memory>

#include "gui/input/pointer.h"
#include "gui/windows/frame_clock.h"
#include "gui/windows/window_driver.h"

namespace halcyra::gui::testing {

class TestWindow {
 public:
  TestWindow(AppContext cx, Size size, std::shared_ptr<const AssetSource> assets = nullptr);

  WindowDriver& driver() { return driver_; }
  Window& window() { return driver_.window(); }
  void show(AnyView root) { driver_.set_root(std::move(root)); }

  // Draws the frame that was asked for, if any; true when a frame was drawn.
  bool tick();
  // Ticks asked of the clock so far (merged requests count once) and frames drawn.
  int frames_requested() const { return clock_->requests(); }
  int frames_drawn() const { return driver_.frames_drawn(); }
  bool frame_pending() const { return clock_->frame_pending(); }

  // The element's record in the last frame; ends the test program when there is none.
  const ElementRecord& element(const ElementId& id) const;
  bool has(const ElementId& id) const { return driver_.window().element(id) != nullptr; }
  Bounds bounds(const ElementId& id) const { return element(id).bounds; }
  // The centre of the element's visible part in the last frame.
  Point center(const ElementId& id) const;

  // Simulated input, dispatched exactly as real events are. The single events leave the
  // frame they cause pending; the gestures draw it after each step.
  void move_to(Point p, std::optional<MouseButton> pressed = std::nullopt);
  void press(Point p, MouseButton button = MouseButton::Left);
  void release(Point p, MouseButton button = MouseButton::Left);
  void wheel(Point p, ScrollDelta delta);
  void leave();
  void hover(const ElementId& id);
  void click(Point p);
  void click(const ElementId& id) { click(center(id)); }
  void right_press(const ElementId& id);
  void wheel(const ElementId& id, ScrollDelta delta) { wheel(center(id), delta); }
  // Presses at `from`, moves in `steps` even steps to `to` with the button held, releases.
  void drag(Point from, Point to, int steps = 4);
  void drag(const ElementId& from, Point to, int steps = 4) { drag(center(from), to, steps); }
  // A key press in the binding notation ("ctrl-a", "escape") with the text it types, if any;
  // a keystroke the notation refuses ends the test program.
  KeyOutcome key(std::string_view keystroke, std::string typed = {});

 private:
  Point pointer_{-1, -1};
  ManualFrameClock* clock_;
  WindowDriver driver_;
};

// What a user sees of a window: every presented frame's changed region copied onto what was
// shown before, as a platform window's backing store keeps it. So pixels that a frame
// painted but left out of its region stay as they were. It is the window's presenter while
// it lives.
class PresentedScreen {
 public:
  explicit PresentedScreen(TestWindow& window);
  ~PresentedScreen();
  PresentedScreen(const PresentedScreen&) = delete;
  PresentedScreen& operator=(const PresentedScreen&) = delete;

  // Null before the first frame.
  const QImage& image() const { return screen_; }
  QColor pixel(QPoint at) const { return screen_.pixelColor(at); }
  int frames() const { return frames_; }

 private:
  TestWindow& window_;
  QImage screen_;
  int frames_ = 0;
};

// What a frame presented, at scale 1: the pixels of `bounds`, rounded outwards; those and
// the one around them that antialiasing may touch; whether every pixel of `inner` is in `outer`.
QRect pixels_of(Bounds bounds);
QRegion with_antialiasing(QRect pixels);
bool covers(const QRegion& outer, const QRegion& inner);

}  // namespace halcyra::gui::testing
