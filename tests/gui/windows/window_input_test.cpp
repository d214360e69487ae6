// Pointer interaction scenarios by element id, through the same dispatch as real events.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "scene.h"

namespace halcyra::gui {
namespace {

using testing::BLUE;
using testing::GREEN;
using testing::RED;
using testing::Scene;
using testing::TestWindow;

// Adds nothing of its own; show, the test window w and redraw come from SceneTest.
struct InteractionTest : testing::SceneTest {};

// Gives the colour of the element's background fill in the last layout, or nullopt when it has
// none, so a test can tell an unstyled element from one with any colour.
std::optional<Hsla> background(const TestWindow& w, const ElementId& id) {
  const auto& fill = w.element(id).background;
  if (!fill) return std::nullopt;
  return fill->color;
}

// hover restyles an element only while the pointer is over it, and group_hover restyles "label"
// while the pointer is anywhere over an element of group "row", even beside the label.
TEST_F(InteractionTest, HoverAndGroupHoverRestyleAndRedraw) {
  show([](Window&, Context<Scene>&) {
    return div()
        .id("rows")
        .flex_col()
        .child(div()
                   .id("row")
                   .group("row")
                   .h(40)
                   .hover([](StyleEdit s) { s.bg(RED); })
                   .child(div().id("label").h(20).w(50).group_hover(
                       "row", [](StyleEdit s) { s.text_color(BLUE); })))
        .child(div().id("other").h(40).hover([](StyleEdit s) { s.bg(GREEN); }));
  });
  EXPECT_FALSE(background(w, "row"));
  // The row is 40 high and the label 20 × 50, so (150, 30) lies in the row but right of and below
  // the label: only the group hover can reach it.
  w.move_to({150, 30});  // on the row, beside the label
  // The styles show only once tick draws the requested frame.
  EXPECT_TRUE(w.frame_pending());
  w.tick();
  EXPECT_EQ(background(w, "row"), RED);
  EXPECT_EQ(w.element("label").text_color, BLUE);
  EXPECT_FALSE(background(w, "other"));

  // The hovered set is unchanged, so no frame is asked for.
  w.move_to({150, 35});  // still the same elements: no frame
  EXPECT_FALSE(w.frame_pending());

  // The checks follow without a tick, so hover leaves the frame already updated.
  w.hover("other");
  EXPECT_FALSE(background(w, "row"));
  EXPECT_NE(w.element("label").text_color, BLUE);
  EXPECT_EQ(background(w, "other"), GREEN);

  w.leave();
  w.tick();
  EXPECT_FALSE(background(w, "other"));
}

// Pixels of the last frame inside the element's bounds that are close to `color`.
int pixels_of(TestWindow& w, const ElementId& id, Hsla color) {
  // Counts in the driver's last drawn image, so callers tick after any change before counting.
  const QImage& image = w.driver().image();
  const QColor want = to_qcolor(color);
  const Bounds b = w.bounds(id);
  int count = 0;
  for (int y = static_cast<int>(b.top()); y < static_cast<int>(b.bottom()); ++y)
    for (int x = static_cast<int>(b.left()); x < static_cast<int>(b.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A pixel matches when its red, green and blue differences sum below 40, which keeps
      // antialiased edges; (250, 10, 5) against (255, 0, 0) gives 5 + 10 + 5 = 20 and counts.
      if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
              std::abs(c.blue() - want.blue()) <
          40)
        ++count;
    }
  return count;
}

TEST_F(InteractionTest, HoverTextStylesReachTheTextItself) {
  const Hsla paper = white();
  // The same checks run for plain hover and for group hover on the enclosing "box".
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group hover" : "hover");
    auto restyle = [](StyleEdit s) { s.text_color(RED).underline({BLUE, 2}); };
    show([&](Window&, Context<Scene>&) {
      Div link = div().id("link").w(200).h(40).text_size(20).child("Download");
      if (group)
        link.group_hover("box", restyle);
      else
        link.hover(restyle);
      // Background and inherited text colour are both paper, so the unhovered text is invisible
      // and any RED or BLUE pixel can only come from the hover style.
      return div().id("box").group("box").size_full().bg(paper).text_color(paper).child(
          std::move(link));
    });
    EXPECT_EQ(pixels_of(w, "link", RED), 0);
    EXPECT_EQ(pixels_of(w, "link", BLUE), 0);
    w.hover("link");
    w.tick();
    EXPECT_GT(pixels_of(w, "link", RED), 20) << "no hover colour";
    // A line at least as long as the word's first letters.
    EXPECT_GT(pixels_of(w, "link", BLUE), 2 * 40) << "no hover underline";
    w.leave();
    w.tick();
    EXPECT_EQ(pixels_of(w, "link", RED), 0);
    EXPECT_EQ(pixels_of(w, "link", BLUE), 0);
  }
}

// The right press reaches the menu's mouse-down-out handler first, which closes the menu, and then
// still reaches the row; the row's handler then sees open already false, so "row" rather than "row
// with menu" proves the order.
TEST_F(InteractionTest, ACaptureDownOutsideClosesAMenuAndTheEventGoesOn) {
  bool open = true;
  std::vector<std::string> seen;
  show([&](Window&, Context<Scene>& cx) {
    auto self = cx.weak_entity();
    Div root = div().size_full().child(div().id("row").h(40).on_mouse_down(
        MouseButton::Right, [&](const MouseDownEvent&, Window&, AppContext&) {
          seen.push_back(open ? "row with menu" : "row");
        }));
    if (open)
      root.child(deferred(
          anchored()
              .position({100, 100})
              .child(div().id("menu").w(80).h(40).occlude().on_mouse_down_out(
                  MouseButton::Right, [&, self](const MouseDownEvent&, Window&, AppContext& cx) {
                    seen.push_back("close");
                    open = false;
                    // Notifying the scene through its weak handle asks for a new render, which no
                    // longer builds the deferred menu.
                    self.update(cx, [](Scene&, Context<Scene>& cx) { cx.notify(); });
                  }))));
    return root;
  });
  w.right_press("row");
  EXPECT_EQ(seen, (std::vector<std::string>{"close", "row"}));
  EXPECT_FALSE(w.has("menu"));
}

// "cover" lies over the top-left 100 × 100 of "under" and occludes it, so a click at (50, 50)
// never reaches under while one at (150, 150) does.
TEST_F(InteractionTest, AnOccludingElementHidesWhatLiesBelow) {
  int below = 0;
  show([&](Window&, Context<Scene>&) {
    return div()
        .size_full()
        .child(div().id("under").size_full().on_click(
            [&](const ClickEvent&, Window&, AppContext&) { ++below; }))
        .child(div().id("cover").absolute().top(0).left(0).w(100).h(100).occlude());
  });
  w.click({50, 50});
  EXPECT_EQ(below, 0);
  w.click({150, 150});
  EXPECT_EQ(below, 1);
}

// Stopping propagation in the tab's press keeps it from the parent "bar", but the tab's click
// still fires.
TEST_F(InteractionTest, AStoppedPressStillGivesItsClick) {
  int clicks = 0, parent_presses = 0;
  show([&](Window&, Context<Scene>&) {
    return div()
        .id("bar")
        .size_full()
        .on_mouse_down(MouseButton::Left,
                       [&](const MouseDownEvent&, Window&, AppContext&) { ++parent_presses; })
        .child(div()
                   .id("tab")
                   .w(40)
                   .h(40)
                   .on_mouse_down(MouseButton::Left,
                                  [](const MouseDownEvent&, Window& w, AppContext&) {
                                    w.interaction().stop_propagation();
                                  })
                   .on_click([&](const ClickEvent&, Window&, AppContext&) { ++clicks; }));
  });
  w.click("tab");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(parent_presses, 0);
  // (100, 100) is outside the 40 × 40 tab, so the press goes to bar itself.
  w.click({100, 100});
  EXPECT_EQ(parent_presses, 1);
  // Pressed on the tab, released elsewhere: no click.
  w.press(w.center("tab"));
  w.release({150, 150});
  EXPECT_EQ(clicks, 1);
  // A right click is no click.
  w.right_press("tab");
  EXPECT_EQ(clicks, 1);
}

// The render reads is_focused(field), so the field's background shows the focus; clicking a
// clickable leaves focus where it was, while focus() moves it and asks for a frame.
TEST_F(InteractionTest, ClicksDoNotMoveTheFocusButExplicitCallsDoAndRedraw) {
  FocusHandle field, root;
  show([&](Window& window, Context<Scene>&) {
    bool focused = window.interaction().is_focused(field);
    return div().id("root").size_full().track_focus(root).child(
        div()
            .id("field")
            .w(50)
            .h(20)
            .track_focus(field)
            .bg(focused ? RED : BLUE)
            .on_click([](const ClickEvent&, Window&, AppContext&) {}));
  });
  w.window().interaction().focus(root);
  EXPECT_TRUE(w.tick());
  w.click("field");
  EXPECT_TRUE(w.window().interaction().is_focused(root));
  w.window().interaction().focus(field);
  EXPECT_TRUE(w.frame_pending());
  w.tick();
  EXPECT_EQ(background(w, "field"), RED);
  // The focused element's path ends with its own id.
  EXPECT_EQ(w.window().interaction().focused_element()->path.back(), ElementId("field"));
}

// The root's Text cursor shows outside the button and the button's pointer cursor over it.
TEST_F(InteractionTest, TheCursorIsTheTopmostHoveredElementsOne) {
  show([](Window&, Context<Scene>&) {
    return div()
        .size_full()
        .cursor(Cursor::Text)
        .child(div().id("button").w(40).h(40).cursor_pointer());
  });
  w.hover("button");
  EXPECT_EQ(w.driver().cursor(), Cursor::PointingHand);
  w.move_to({150, 150});
  EXPECT_EQ(w.driver().cursor(), Cursor::Text);
}

// An on_click on an element without its own id ends the program, even though its parent has one.
TEST(Clickables, NeedAnElementIdOfTheirOwn) {
  // In threadsafe style the death statement runs in a fresh copy of the test binary, so draw
  // builds its own app, window and scene instead of using a fixture.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto draw = [] {
    TestApp app{TestApp::Platform::QtGui};
    TestWindow w{app.cx(), {100, 100}};
    auto scene = app.cx().new_entity<Scene>([] {
      return Scene{[](Window&, Context<Scene>&) {
        return div().id("parent").child(
            div().w(10).h(10).on_click([](const ClickEvent&, Window&, AppContext&) {}));
      }};
    });
    w.show(AnyView(scene, app.cx()));
    // The missing id is found when the first frame is drawn.
    w.tick();
  };
  EXPECT_DEATH(draw(), "needs an element id");
}

}  // namespace
}  // namespace halcyra::gui
