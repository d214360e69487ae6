// Real Qt mouse, wheel and leave events sent to the offscreen window's QWindow, and what the
// window's dispatch made of them.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "open_window.h"
#include "scene.h"

namespace halcyra::gui {
namespace {

using testing::RED;
using testing::Scene;

// `scene` is optional because it is created in open() from each test's build function.
struct QtInputTest : ::testing::Test {
  TestApp app{TestApp::Platform::QtGui};
  std::optional<Entity<Scene>> scene;
  std::unique_ptr<PlatformWindow> w;

  // Creates the Scene, opens a non-resizable window on it and draws once, so element records exist
  // for center().
  void open(std::function<AnyElement(Window&, Context<Scene>&)> build, Size size = {200, 200}) {
    scene = app.cx().new_entity<Scene>([&] { return Scene{std::move(build)}; });
    w = testing::open_window(app.cx(), {.size = size, .resizable = false}, *scene);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->driver().draw_if_needed());
  }
  // Reads the visible bounds recorded by the last drawn frame; an unknown id fails the test and
  // gives the point 0, 0.
  QPointF center(const ElementId& id) const {
    const ElementRecord* r = w->window().element(id);
    EXPECT_NE(r, nullptr) << id.to_string();
    if (!r) return {};
    Bounds b = r->visible_bounds;
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  }
  // sendEvent delivers synchronously, so the window's dispatch has run by the time send() returns.
  void send(QEvent& event) { QCoreApplication::sendEvent(&w->qwindow(), &event); }
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    // The global position is mapped from the window position, so both agree for the same point.
    QMouseEvent event(type, at, w->qwindow().mapToGlobal(at), button, held, Qt::NoModifier);
    send(event);
  }
  void press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    mouse(QEvent::MouseButtonPress, at, button, button);
  }
  // The released button is named, but no buttons are held any more, as Qt reports a release.
  void release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  void move(QPointF at, Qt::MouseButtons held = Qt::NoButton) {
    mouse(QEvent::MouseMove, at, Qt::NoButton, held);
  }
  // Carries both a pixel delta and an angle delta, in no scroll phase and not inverted.
  void wheel(QPointF at, QPoint pixels, QPoint angle) {
    QWheelEvent event(at, w->qwindow().mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    send(event);
  }
  void leave() {
    QEvent event(QEvent::Leave);
    send(event);
  }
};

// Maps the three buttons the element code knows to log names; any other value gives "?".
std::string button_name(MouseButton b) {
  switch (b) {
    case MouseButton::Left:
      return "left";
    case MouseButton::Right:
      return "right";
    case MouseButton::Middle:
      return "middle";
  }
  return "?";
}

// Two buttons that log their clicks; the root logs every press it sees.
AnyElement buttons(std::vector<std::string>& log) {
  // The root registers a mouse-down handler for each of the three buttons.
  Div root = div().id("root").size_full().flex_col();
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    root.on_mouse_down(b, [&log](const MouseDownEvent& e, Window&, AppContext&) {
      log.push_back(fmt::format("down {} x{}", button_name(e.button), e.click_count));
    });
  // "play" and "stop" are 40 points tall, stacked in a column from the top.
  for (const char* name : {"play", "stop"})
    root.child(
        div().id(name).h(40).on_click([&log, name](const ClickEvent& e, Window&, AppContext&) {
          log.push_back(fmt::format("click {} x{}", name, e.down.click_count));
        }));
  return root;
}

TEST_F(QtInputTest, MouseButtonsBecomePressesAndClicksByElementId) {
  std::vector<std::string> log;
  open([&](Window&, Context<Scene>&) { return buttons(log); });
  QPointF play = center("play"), stop = center("stop");
  struct Step {
    QEvent::Type type;
    QPointF at;
    Qt::MouseButton button;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> seen;
  };
  // Qt reports the second press of a double click as a DblClick event, which the double-click case
  // sends in place of a press.
  const QEvent::Type P = QEvent::MouseButtonPress, R = QEvent::MouseButtonRelease,
                     D = QEvent::MouseButtonDblClick;
  // A click needs press and release on the same element; right and middle presses log no click,
  // and the back button is not one of the three, so it logs nothing.
  const std::vector<Case> cases = {
      {"left press and release on one element",
       {{P, play, Qt::LeftButton}, {R, play, Qt::LeftButton}},
       {"down left x1", "click play x1"}},
      {"released on another element",
       {{P, play, Qt::LeftButton}, {R, stop, Qt::LeftButton}},
       {"down left x1"}},
      {"right button", {{P, stop, Qt::RightButton}, {R, stop, Qt::RightButton}}, {"down right x1"}},
      {"middle button",
       {{P, stop, Qt::MiddleButton}, {R, stop, Qt::MiddleButton}},
       {"down middle x1"}},
      {"unknown button", {{P, stop, Qt::BackButton}, {R, stop, Qt::BackButton}}, {}},
      {"double click",
       {{P, stop, Qt::LeftButton},
        {R, stop, Qt::LeftButton},
        {D, stop, Qt::LeftButton},
        {R, stop, Qt::LeftButton}},
       {"down left x1", "click stop x1", "down left x2", "click stop x2"}},
  };
  for (const Case& c : cases) {
    log.clear();
    for (const Step& s : c.steps)
      mouse(s.type, s.at, s.button, s.type == R ? Qt::NoButton : Qt::MouseButtons(s.button));
    EXPECT_EQ(log, c.seen) << c.name;
  }
}

// Fractional positions pass through unscaled, and 199, 0 on the edge of the 200-point window still
// lands inside.
TEST_F(QtInputTest, PositionsArriveInWindowPoints) {
  std::vector<Point> seen;
  open([&](Window&, Context<Scene>&) {
    return div().size_full().on_mouse_down(
        MouseButton::Left,
        [&](const MouseDownEvent& e, Window&, AppContext&) { seen.push_back(e.position); });
  });
  press({12.5, 7.25});
  release({12.5, 7.25});
  // Left pressed without a release; only the two presses are counted.
  press({199, 0});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Point{12.5f, 7.25f}));
  EXPECT_EQ(seen[1], (Point{199, 0}));
}

// An empty type used only as the drag payload that selects the drag listener below.
struct Thumb {};

TEST_F(QtInputTest, MovesWithTheButtonHeldDragAndReachTheDragListeners) {
  std::vector<Point> moves;
  open([&](Window&, Context<Scene>&) {
    return div()
        .size_full()
        .on_drag_move<Thumb>([&](const DragMoveEvent<Thumb>& e, Window&, AppContext&) {
          moves.push_back(e.event.position);
        })
        .child(div().id("thumb").w(20).h(20).on_drag(Thumb{}));
  });
  // A move of one point stays under the drag threshold, so no drag starts and no move is reported.
  QPointF thumb = center("thumb");
  press(thumb);
  move(thumb + QPointF(1, 0), Qt::LeftButton);  // within the threshold
  EXPECT_FALSE(w->window().interaction().dragging());
  move({60, 80}, Qt::LeftButton);
  EXPECT_TRUE(w->window().interaction().dragging());
  // Once dragging, moves outside the window are still reported, with positions outside its bounds.
  move({-30, 400}, Qt::LeftButton);  // outside the window
  release({-30, 400});
  EXPECT_FALSE(w->window().interaction().dragging());
  // After the release a move with no button held neither starts a drag nor reaches the listener.
  move({70, 90});  // no button: no drag
  EXPECT_FALSE(w->window().interaction().dragging());
  // The sub-threshold move and the buttonless one are absent from the reported moves.
  EXPECT_EQ(moves, (std::vector<Point>{{60, 80}, {-30, 400}}));
}

TEST_F(QtInputTest, TheWheelScrollsByPixelsOrByTheDesktopsLinesPerNotch) {
  ScrollHandle list;
  open(
      [&](Window&, Context<Scene>&) {
        Div rows = div().flex_col();
        for (int i = 0; i < 40; ++i) rows.child(div().h(30).flex_none());
        return div().id("list").size_full().overflow_y_scroll().track_scroll(list).child(
            std::move(rows));
      },
      {200, 100});
  // 40 rows of 30 make 1200 points in a 100-point window, so the list scrolls at most 1100.
  ASSERT_EQ(list.max_offset().y, 1100);
  const float line = w->window().line_height();
  // One notch, an angle delta of 120, scrolls the desktop's lines per wheel step times the
  // window's line height.
  const float notch = static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines()) * line;
  struct Case {
    const char* name;
    QPoint pixels, angle;
    float start, expected;
  };
  // Offsets are negative going down and clamped to between -1100 and 0; a pixel delta, when given,
  // is used instead of the angle, and a horizontal delta leaves a vertical list alone.
  const std::vector<Case> cases = {
      {"pixels from a touchpad", {0, -40}, {0, -120}, 0, -40},
      {"one notch down", {}, {0, -120}, 0, -notch},
      {"half a notch down", {}, {0, -60}, 0, -notch / 2},
      {"one notch up", {}, {0, 120}, -200, -200 + notch},
      {"up at the top stays", {0, 25}, {}, 0, 0},
      {"far down stops at the end", {0, -5000}, {}, -100, -1100},
      {"sideways does not scroll a column", {-50, 0}, {}, -100, -100},
  };
  for (const Case& c : cases) {
    // The start offset is set and a frame drawn first, so the wheel acts on a laid-out list at
    // that offset.
    list.set_offset({0, c.start});
    w->driver().invalidate();
    w->driver().draw_if_needed();
    wheel({100, 50}, c.pixels, c.angle);
    EXPECT_FLOAT_EQ(list.offset().y, c.expected) << c.name;
    // A frame is needed only when the wheel actually moved the list; a clamped or sideways wheel
    // asks for none.
    EXPECT_EQ(w->driver().needs_frame(), c.expected != c.start) << c.name;
    w->driver().draw_if_needed();
  }
}

// Hovering the button gives it the hover background and the pointing cursor once a frame is drawn.
TEST_F(QtInputTest, LeavingTheWindowEndsTheHoverAndRestoresTheCursor) {
  open([&](Window&, Context<Scene>&) {
    return div().size_full().child(
        div().id("button").w(50).h(50).cursor_pointer().hover([](StyleEdit s) { s.bg(RED); }));
  });
  move(center("button"));
  ASSERT_TRUE(w->driver().needs_frame());
  w->driver().draw_if_needed();
  ASSERT_TRUE(w->window().element("button")->background.has_value());
  EXPECT_EQ(w->qwindow().cursor().shape(), Qt::PointingHandCursor);

  // Leaving ends the hover: the next frame drops the background and the cursor returns to the
  // arrow.
  leave();
  EXPECT_TRUE(w->driver().needs_frame());
  w->driver().draw_if_needed();
  EXPECT_FALSE(w->window().element("button")->background.has_value());
  EXPECT_EQ(w->qwindow().cursor().shape(), Qt::ArrowCursor);
  // With no hover left to end, a second leave asks for no frame.
  leave();  // again: nothing changes
  EXPECT_FALSE(w->driver().needs_frame());
}

}  // namespace
}  // namespace halcyra::gui
