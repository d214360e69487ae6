// Scrolling, drags, tooltips, keyed element state and animations, by element id.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gui/elements/animation.h"
#include "gui/elements/div.h"
#include "gui/elements/element_state.h"
#include "gui/elements/tooltip.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "scene.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;
using testing::Scene;
using testing::TestWindow;

// The shared 200 × 200 Scene fixture, named for these tests.
struct StateTest : testing::SceneTest {};

// Builds `count` rows of fixed `height` with ids ("row", i); flex_none keeps each row at its
// height instead of letting it shrink.
AnyElement rows(int count, float height) {
  std::vector<AnyElement> children;
  for (int i = 0; i < count; ++i)
    children.emplace_back(div().id(ElementId("row", i)).h(height).flex_none());
  return div().flex_col().children(std::move(children));
}

TEST_F(StateTest, TheWheelScrollsTheInnermostContainerUnderThePointerAndClamps) {
  ScrollHandle outer, inner;
  show([&](Window&, Context<Scene>&) {
    return div()
        .id("outer")
        .size_full()
        .overflow_y_scroll()
        .track_scroll(outer)
        .flex_col()
        .child(div().id("inner").h(100).flex_none().overflow_y_scroll().track_scroll(inner).child(
            rows(10, 30)))
        .child(rows(10, 30));
  });
  // Ten 30-point rows in the 100-point inner box give 200; the outer column holds 100 of inner
  // plus 300 of rows in 200 points, also 200.
  EXPECT_EQ(inner.max_offset().y, 200);
  EXPECT_EQ(outer.max_offset().y, 200);
  // The pointer is over inner, the innermost scroll container there, so only inner scrolls.
  w.wheel("inner", {{0, -50}, ScrollDelta::Unit::Pixels});
  EXPECT_TRUE(w.frame_pending());
  w.tick();
  EXPECT_EQ(inner.offset().y, -50);
  EXPECT_EQ(outer.offset().y, 0);
  w.wheel("inner", {{0, -3}, ScrollDelta::Unit::Lines});
  // A line delta is multiplied by the window's line height.
  EXPECT_EQ(inner.offset().y, -50 - 3 * w.window().line_height());
  // Clamped to the inner box's end at -200.
  w.wheel("inner", {{0, -1000}, ScrollDelta::Unit::Pixels});
  EXPECT_EQ(inner.offset().y, -200);
  w.tick();
  // 100, 150 lies below inner, which covers only the top 100 points, so the outer container
  // scrolls and carries inner up by 40.
  w.wheel({100, 150}, {{0, -40}, ScrollDelta::Unit::Pixels});
  w.tick();
  EXPECT_EQ(outer.offset().y, -40);
  EXPECT_EQ(w.bounds("inner").origin.y, -40);
  // The outer container has two children: the inner box and its own rows.
  EXPECT_EQ(outer.child_bounds().size(), 2u);
}

// An empty type used only as the payload tag for the thumb drag.
struct ThumbDrag {};

// 40 rows of 20 make 800 points in 200, so the list scrolls at most 600; the thumb's travel of 0
// to 100 on the track maps to offsets 0 to -600.
TEST_F(StateTest, ADragThatLeavesTheWindowKeepsReportingMoves) {
  ScrollHandle list;
  std::optional<float> grab;
  std::vector<Point> moves;
  int thumb_clicks = 0;
  show([&](Window&, Context<Scene>&) {
    return div()
        .size_full()
        .child(
            div().id("list").size_full().overflow_y_scroll().track_scroll(list).child(rows(40, 20)))
        .child(div()
                   .id("track")
                   .absolute()
                   .top(0)
                   .right(0)
                   .w(10)
                   .h_full()
                   .on_drag_move<ThumbDrag>([&](const DragMoveEvent<ThumbDrag>& e, Window&,
                                                AppContext&) {
                     moves.push_back(e.event.position);
                     // With no recorded grab point there is nothing to map, so the move is only
                     // logged.
                     if (!grab) return;
                     float max = list.max_offset().y;
                     // The thumb top is the pointer's height on the track minus where the thumb
                     // was grabbed, clamped to its 100-point travel.
                     float top =
                         std::clamp(e.event.position.y - e.bounds.origin.y - *grab, 0.0f, 100.0f);
                     list.set_offset({0, -max * top / 100});
                   })
                   .child(div()
                              .id("thumb")
                              .absolute()
                              .top(0)
                              .left(2)
                              .w(6)
                              .h(100)
                              .on_drag(ThumbDrag{})
                              .on_mouse_down(MouseButton::Left,
                                             [&](const MouseDownEvent& e, Window&, AppContext&) {
                                               // The press height is stored as the grab point;
                                               // since the thumb sits at the top of the track, it
                                               // equals the offset of the press inside the thumb.
                                               grab = e.position.y;
                                             })
                              .on_click([&](const ClickEvent&, Window&, AppContext&) {
                                ++thumb_clicks;
                              })));
  });
  EXPECT_EQ(list.max_offset().y, 600);
  // From the thumb centre, grab 50, to y 60: top = 60 - 0 - 50 = 10, and -600 × 10 / 100 = -60.
  w.drag("thumb", {195, 60}, 2);
  EXPECT_EQ(list.offset().y, -60);  // the grab point stays under the pointer
  ASSERT_FALSE(moves.empty());
  // Out of the window and back: every move arrives while the button is held.
  moves.clear();
  // The thumb is still at the track's top, so this press also grabs at 50.
  w.press(w.center("thumb"));
  w.move_to({195, 80}, MouseButton::Left);
  w.move_to({-40, 900}, MouseButton::Left);
  w.move_to({300, -50}, MouseButton::Left);
  EXPECT_TRUE(w.window().interaction().dragging());
  // A leave during a drag does not end it; the move after it is still reported.
  w.leave();
  w.move_to({300, 260}, MouseButton::Left);
  // Four moves; the last one, at y 260, gives top 260 - 50 = 210, clamped to 100, hence -600.
  EXPECT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves.back(), (Point{300, 260}));
  EXPECT_EQ(list.offset().y, -600);  // pinned at the end
  w.release({300, 260});
  EXPECT_FALSE(w.window().interaction().dragging());
  // After the release, moves no longer reach the drag listener.
  w.move_to({195, 30});
  EXPECT_EQ(moves.size(), 4u);
  // Neither drag counted as a click on the thumb, including the first, which ended on the thumb
  // itself.
  EXPECT_EQ(thumb_clicks, 0);
}

// The tooltip view; its text lands in the element "tip".
struct Tip {
  std::string text;
  AnyElement render(Window&, Context<Tip>&) { return div().id("tip").child(text); }
};

// The builder runs only when the delay has passed over an element; a builder returning nullopt
// shows no tooltip.
TEST_F(StateTest, ATooltipAppearsAfterTheDelayOnlyWhenItsBuilderGivesOne) {
  int built = 0;
  show([&](Window&, Context<Scene>&) {
    return div()
        .flex_col()
        .child(
            div().id("cut").h(30).tooltip([&](Window&, AppContext& cx) -> std::optional<AnyView> {
              ++built;
              return AnyView(cx.new_entity<Tip>([] { return Tip{"the whole text"}; }), cx);
            }))
        .child(div().id("fits").h(30).tooltip([&](Window&, AppContext&) -> std::optional<AnyView> {
          ++built;
          return std::nullopt;
        }));
  });
  w.hover("cut");
  // One millisecond short of the delay: no build and no frame.
  app.advance(TOOLTIP_DELAY - 1ms);
  EXPECT_FALSE(w.tick());
  EXPECT_EQ(built, 0);
  // The builder runs as the clock reaches the delay, before any tick; the tick then draws the
  // tooltip.
  app.advance(1ms);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(w.tick());
  ASSERT_TRUE(w.has("tip"));
  EXPECT_EQ(w.element("tip").text, "the whole text");
  Point pointer = w.center("cut");
  // Placed below the pointer by the vertical tooltip offset.
  EXPECT_EQ(w.bounds("tip").origin.y, pointer.y + TOOLTIP_OFFSET.y);

  // Moving to another element removes the shown tooltip at once, before any new delay.
  w.hover("fits");
  EXPECT_FALSE(w.has("tip"));
  app.advance(TOOLTIP_DELAY);
  // The "fits" builder ran but gave nothing, so there is no tip and no frame.
  EXPECT_EQ(built, 2);
  EXPECT_FALSE(w.tick());
  EXPECT_FALSE(w.has("tip"));
}

// A 120 × 30 blue card shown as the tooltip in the placement tests.
struct Card {
  AnyElement render(Window&, Context<Card>&) {
    return div().id("tip").w(120).h(30).bg(Hsla{0.66f, 1, 0.5f, 1});
  }
};

// Near the top-left corner the tooltip sits at pointer plus offset; near the bottom-right it would
// cross the window edges, so it is pushed back inside by the margin.
TEST_F(StateTest, ATooltipIsDrawnNearThePointerInsideTheWindowAndGoesWhenThePointerLeaves) {
  int built = 0;
  show([&](Window&, Context<Scene>&) {
    auto tip = [&](Window&, AppContext& cx) -> std::optional<AnyView> {
      ++built;
      return AnyView(cx.new_entity<Card>([] { return Card{}; }), cx);
    };
    return div()
        .size_full()
        .child(div().id("top-left").absolute().top(0).left(0).w(40).h(40).tooltip(tip))
        .child(div().id("bottom-right").absolute().bottom(0).right(0).w(40).h(40).tooltip(tip));
  });
  const float M = TOOLTIP_MARGIN;
  struct Case {
    const char* element;
    Point origin;  // of the tooltip
  };
  const std::vector<Case> cases = {
      {"top-left", Point{20, 20} + TOOLTIP_OFFSET},
      // Pushed back from the edges it would cross.
      {"bottom-right", {200 - M - 120, 200 - M - 30}},
  };
  for (const Case& c : cases) {
    built = 0;
    w.hover(c.element);
    app.advance(TOOLTIP_DELAY);
    ASSERT_TRUE(w.tick()) << c.element;
    ASSERT_TRUE(w.has("tip")) << c.element;
    EXPECT_EQ(w.bounds("tip"), (Bounds{c.origin, {120, 30}})) << c.element;
    EXPECT_TRUE(w.element("tip").drawn);
    Point inside = w.center("tip");
    // The card's blue must actually reach the image, not only the element records.
    QColor pixel =
        w.driver().image().pixelColor(static_cast<int>(inside.x), static_cast<int>(inside.y));
    EXPECT_GT(pixel.blue(), 200) << c.element;
    EXPECT_LT(pixel.red(), 40) << c.element;
    // Resting on the same element builds nothing new.
    w.move_to(w.center(c.element) + Point{1, 1});
    app.advance(TOOLTIP_DELAY);
    EXPECT_EQ(built, 1) << c.element;

    // Leaving the window removes the tooltip on the next frame, and waiting again builds nothing.
    w.leave();
    EXPECT_TRUE(w.tick());
    EXPECT_FALSE(w.has("tip")) << c.element;
    app.advance(TOOLTIP_DELAY);
    EXPECT_FALSE(w.tick());
    EXPECT_EQ(built, 1) << c.element;
  }
}

TEST_F(StateTest, APressHidesTheTooltip) {
  show([&](Window&, Context<Scene>&) {
    return div().id("button").size_full().tooltip(
        [](Window&, AppContext& cx) -> std::optional<AnyView> {
          return AnyView(cx.new_entity<Card>([] { return Card{}; }), cx);
        });
  });
  w.hover("button");
  app.advance(TOOLTIP_DELAY);
  w.tick();
  ASSERT_TRUE(w.has("tip"));
  // A press on the hovered element removes its tooltip on the next frame.
  w.press(w.center("button"));
  w.tick();
  EXPECT_FALSE(w.has("tip"));
}

// The keyed state held under "counter".
struct Count {
  int value = 0;
};

// use_keyed_state returns the same entity on each render while the key is used; a render that
// skips it drops it, and using it again starts from a fresh Count.
TEST_F(StateTest, KeyedStateSurvivesRerendersAndIsDroppedWhenUnused) {
  bool shown = true;
  std::optional<Entity<Count>> seen;
  show([&](Window& window, Context<Scene>&) {
    Div root = div().id("root");
    if (shown) {
      auto count = use_keyed_state<Count>(window, "counter", [] { return Count{}; });
      seen = count;
      root.child(div().id("value").child(std::to_string(count.read(app.cx()).value)));
    }
    return root;
  });
  EntityId first = seen->id();
  seen->update(app.cx(), [](Count& c, Context<Count>& cx) {
    c.value = 7;
    cx.notify();
  });
  // The state entity is not the scene, yet its notification redraws the window that uses it.
  EXPECT_TRUE(w.tick());  // notifying the state redraws its window
  EXPECT_EQ(w.element("value").text, "7");
  EXPECT_EQ(seen->id(), first);
  shown = false;
  redraw();
  // The render without the key left no keyed state behind.
  EXPECT_EQ(w.window().interaction().keyed_count(), 0u);
  shown = true;
  redraw();
  // A new entity with the default value, not the dropped 7.
  EXPECT_NE(seen->id(), first);
  EXPECT_EQ(w.element("value").text, "0");
}

// Progress runs from the first render: 100 ms of 400 gives 0.25, 300 ms gives 0.75, and 500 ms is
// clamped to 1.
TEST_F(StateTest, AnAnimationDoesNotRestartOnRerenderAndAsksForFramesOnlyWhileItRuns) {
  std::vector<float> progress;
  show([&](Window&, Context<Scene>&) {
    return with_animation("fade", Animation{.duration = 400ms}, [&](float p) {
      progress.push_back(p);
      return AnyElement(div().id("box").w(10).h(10).opacity(p));
    });
  });
  EXPECT_EQ(progress.back(), 0);
  int asked = w.frames_requested();
  app.advance(100ms);
  // This render starts no new run, so progress stays measured from the first render.
  redraw();  // a re-render in mid-run keeps the start
  EXPECT_FLOAT_EQ(progress.back(), 0.25f);
  app.advance(200ms);
  EXPECT_TRUE(w.tick());
  EXPECT_FLOAT_EQ(progress.back(), 0.75f);
  app.advance(200ms);
  EXPECT_TRUE(w.tick());
  EXPECT_EQ(progress.back(), 1);
  // At progress 1 the animation stops asking for frames.
  EXPECT_FALSE(w.tick());                      // done: no more frames
  EXPECT_EQ(w.frames_requested() - asked, 2);  // one per frame drawn while moving
}

// A repeating run of 1000 ms wraps: five 300 ms steps make 1500 ms, which is progress 0.5 of the
// second round.
TEST_F(StateTest, ARepeatingAnimationWrapsAndKeepsAskingForFrames) {
  std::vector<float> progress;
  show([&](Window&, Context<Scene>&) {
    return with_animation("pulse", Animation{.duration = 1000ms}.repeat(), [&](float p) {
      progress.push_back(p);
      return AnyElement(div().w(10).h(10));
    });
  });
  for (int i = 0; i < 5; ++i) {
    app.advance(300ms);
    EXPECT_TRUE(w.tick());
  }
  EXPECT_NEAR(progress.back(), 0.5f, 1e-4);
  // Still running, so a frame is pending after the last tick.
  EXPECT_TRUE(w.frame_pending());
}

}  // namespace
}  // namespace halcyra::gui
