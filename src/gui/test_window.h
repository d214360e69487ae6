#pragma once
// A window for tests: the real driver and dispatch on a frame clock that ticks only when
// the test says so, offscreen, so that a test counts frames and drives input by element id.

#include <memory>

#include "gui/frame_clock.h"
#include "gui/window_driver.h"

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

 private:
  ManualFrameClock* clock_;
  WindowDriver driver_;
};

}  // namespace halcyra::gui::testing
