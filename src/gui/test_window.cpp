/*
 * Wraps the real WindowDriver with a manual frame clock, so a frame is drawn only when the test
 * calls tick, and reads element records from the last drawn frame.
 */
#include "gui/test_window.h"

#include <cstdio>
#include <cstdlib>

#include "gui/testing.h"

namespace halcyra::gui::testing {

namespace {

// Ownership of the clock goes to the caller while `keep` gets a raw pointer to it; inside the
// initializer this fills clock_ as the driver is built.
std::unique_ptr<ManualFrameClock> manual_clock(ManualFrameClock*& keep) {
  auto clock = std::make_unique<ManualFrameClock>();
  keep = clock.get();
  return clock;
}

}  // namespace

TestWindow::TestWindow(AppContext cx, Size size, std::shared_ptr<const AssetSource> assets)
    : driver_(cx, WindowOptions{size, 1, std::move(assets)}, manual_clock(clock_)) {
  driver_.window().text_system().set_system_font_family(TEST_FONT_FAMILY);
}

bool TestWindow::tick() {
  // The result is true only when frames_drawn rose during tick_if_pending; with nothing pending
  // the count stays the same and the result is false.
  int before = driver_.frames_drawn();
  clock_->tick_if_pending();
  return driver_.frames_drawn() > before;
}

const ElementRecord& TestWindow::element(const ElementId& id) const {
  const ElementRecord* record = driver_.window().element(id);
  if (!record) {
    std::fprintf(stderr, "no element \"%s\" in the last frame\n", id.to_string().c_str());
    std::abort();
  }
  return *record;
}

}  // namespace halcyra::gui::testing
