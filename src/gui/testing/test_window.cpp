/*
 * Drives a window in tests. Input events go through the real WindowDriver dispatch, a manual frame
 * clock draws only on tick, and element ids turn into points through the last frame's records. The
 * single-event helpers track the pointer, so a press or wheel away from it sends a move first, and
 * the gestures tick after every step. PresentedScreen builds up each presented frame's changed
 * region into one image, and the free helpers turn element bounds into pixel regions to compare
 * with it.
 */
#include "gui/testing/test_window.h"

#include <fmt/format.h>

#include <QPainter>
#include <cmath>

#include "error/fatal.h"
#include "gui/testing/testing.h"

namespace halcyra::gui::testing {

namespace {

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
  int before = driver_.frames_drawn();
  clock_->tick_if_pending();
  return driver_.frames_drawn() > before;
}

const ElementRecord& TestWindow::element(const ElementId& id) const {
  const ElementRecord* record = driver_.window().element(id);
  if (!record) {
    fatal(fmt::format("no element \"{}\" in the last frame", id.to_string()));
  }
  return *record;
}

Point TestWindow::center(const ElementId& id) const {
  // Uses visible_bounds, so a clipped element is hit inside its visible part; origin (10,20) with
  // size 40×10 gives (30,25).
  Bounds b = element(id).visible_bounds;
  return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

KeyOutcome TestWindow::key(std::string_view keystroke, std::string typed) {
  auto stroke = Keystroke::parse(keystroke);
  if (!stroke) {
    // A refused keystroke ends the test with the parser's full message.
    fatal(stroke.error().full());
  }
  return driver_.dispatch_key(KeyInput{std::move(*stroke), std::nullopt, std::move(typed)});
}

void TestWindow::move_to(Point p, std::optional<MouseButton> pressed) {
  pointer_ = p;
  driver_.dispatch(MouseMoveEvent{p, pressed});
}

void TestWindow::press(Point p, MouseButton button) {
  // A move is sent first, so the window sees the pointer arrive before the press, as it would from
  // a real pointer.
  if (!(p == pointer_)) move_to(p);
  driver_.dispatch(MouseDownEvent{p, button, 1});
}

void TestWindow::release(Point p, MouseButton button) {
  // Release sends no move of its own; it only records where the pointer ended.
  pointer_ = p;
  driver_.dispatch(MouseUpEvent{p, button});
}

void TestWindow::wheel(Point p, ScrollDelta delta) {
  if (!(p == pointer_)) move_to(p);
  driver_.dispatch(ScrollWheelEvent{p, delta});
}

void TestWindow::leave() {
  // The exit is reported at the last known pointer, which is (-1,-1) before any move.
  driver_.dispatch(MouseExitEvent{pointer_});
}

void TestWindow::hover(const ElementId& id) {
  move_to(center(id));
  tick();
}

void TestWindow::click(Point p) {
  press(p);
  tick();
  release(p);
  tick();
}

void TestWindow::right_press(const ElementId& id) {
  Point p = center(id);
  press(p, MouseButton::Right);
  tick();
  release(p, MouseButton::Right);
  tick();
}

void TestWindow::drag(Point from, Point to, int steps) {
  press(from);
  tick();
  for (int i = 1; i <= steps; ++i) {
    // Linear steps: with 4 steps from (0,0) to (100,0) the moves land at 25, 50, 75 and 100 with
    // the left button held; a step count below 1 makes no moves.
    float f = static_cast<float>(i) / static_cast<float>(steps);
    move_to({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, MouseButton::Left);
    tick();
  }
  release(to);
  tick();
}

PresentedScreen::PresentedScreen(TestWindow& window) : window_(window) {
  window_.driver().set_presenter([this](const QImage& frame, const QRegion& changed) {
    ++frames_;
    // Every presented frame is counted, even one whose changed region is empty.
    if (screen_.size() != frame.size()) {
      // A new or resized window shows nothing of what it showed before.
      screen_ = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
      screen_.fill(Qt::transparent);
    }
    // The region is in device pixels: copy them one for one.
    QImage pixels = frame;
    // With a ratio of 1 the source rectangles are read in device pixels, not logical ones.
    pixels.setDevicePixelRatio(1);
    QPainter painter(&screen_);
    // Source mode replaces the old pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : changed) painter.drawImage(rect.topLeft(), pixels, rect);
  });
}

PresentedScreen::~PresentedScreen() {
  // Clears the presenter, so the driver no longer calls a lambda that points at this destroyed
  // object.
  window_.driver().set_presenter({});
}

QRect pixels_of(Bounds bounds) {
  // QRect's bottom-right corner is inclusive, hence the -1: a left edge of 1.5 and a right edge of
  // 3.2 cover pixel columns 1 through 3.
  return QRect(QPoint(static_cast<int>(std::floor(bounds.left())),
                      static_cast<int>(std::floor(bounds.top()))),
               QPoint(static_cast<int>(std::ceil(bounds.right())) - 1,
                      static_cast<int>(std::ceil(bounds.bottom())) - 1));
}

QRegion with_antialiasing(QRect pixels) {
  return QRegion(pixels.adjusted(-1, -1, 1, 1));
}

bool covers(const QRegion& outer, const QRegion& inner) {
  // True when nothing of inner lies outside outer, which includes an empty inner.
  return (inner - outer).isEmpty();
}

}  // namespace halcyra::gui::testing
