// The round toggle button and the switch in a real offscreen window on a fake clock.

#include "ui/widgets/toggles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/elements/div.h"
#include "ui/widgets/widgets.h"
#include "window_fixture.h"

namespace halcyra::ui::widgets {
namespace {

using namespace std::chrono_literals;
using gui::ElementId;

const gui::Hsla ICON_COLOR = gui::rgb(0xffffff);

// Fixture that draws one round toggle button. `key` and `active` are read on every render, and
// `clicks` counts the button's `on_click` calls.
struct RoundButton : testing::WindowFixture {
  theme::Theme theme = testing::probe_theme();
  std::string key = "play";
  bool active = false;
  int clicks = 0;

  // The div's padding of 50 places the 30-point disc at (50, 50).
  void show_button() {
    show([this](gui::Window& window, gui::Context<gui::testing::Scene>& cx) {
      return gui::div().p(50).child(
          toggle_round_button("play-button", key,
                              icon("play-circle").size(20).text_color(ICON_COLOR), active, theme,
                              window, cx)
              .on_click(
                  [this](const gui::ClickEvent&, gui::Window&, gui::AppContext&) { ++clicks; }));
    });
  }
  // Reads the laid-out width of the button's "disc" child, which shrinks and grows with the press
  // spring.
  float disc_width() { return w.bounds(ElementId("play-button").child("disc")).size.width; }
  // Width in pixels of what the icon covers of the disc (a 20 × 20 square about its centre).
  int icon_width() {
    // The disc spans 50..80, so its centre is 65, and a 20 × 20 square around it starts at 65 − 10
    // = 55.
    QRect centre(55, 55, 20, 20);
    return testing::ink(image(), centre, gui::to_qcolor(theme.control_background), 10, true)
        .width();
  }
};

// A press shrinks the disc toward 30 × PRESSED_SCALE, and a release springs it back to 30 from
// wherever it is.
TEST_F(RoundButton, PressShrinksOnASpringAndReleaseTurnsBackFromWhereItIs) {
  show_button();
  EXPECT_EQ(disc_width(), 30);
  EXPECT_FALSE(w.frame_pending());  // idle: nothing asks for frames

  // The tick right after the press starts the motion. The first sample 60 ms later must lie
  // strictly between the full and pressed widths.
  w.press(w.center("play-button"));
  w.tick();
  advance_and_tick(60ms);
  float pressed = disc_width();
  EXPECT_LT(pressed, 30);
  EXPECT_GT(pressed, 30 * PRESSED_SCALE);
  EXPECT_TRUE(w.frame_pending());

  w.release(w.center("play-button"));
  w.tick();
  // The release retargets from the current width, so the width on the next frame matches the
  // pressed sample to 0.01.
  EXPECT_NEAR(disc_width(), pressed, 0.01);  // no jump on the retarget
  EXPECT_EQ(clicks, 1);                      // the press listeners let the click through
  advance_and_tick(100ms);
  EXPECT_GT(disc_width(), pressed);
  // 100 ms plus 500 ms gives the release motion its full 0.6 s, so the width is exactly 30 again.
  advance_and_tick(500ms);
  EXPECT_EQ(disc_width(), 30);
  EXPECT_FALSE(w.tick());  // settled: no more frames
}

// Holding for 12 × 50 ms = 600 ms lets the press motion run out. Along the way it dips below the
// pressed width once, then settles exactly on it.
TEST_F(RoundButton, HeldDownItSettlesAtThePressedScaleAndAReleaseOutsideRestoresIt) {
  show_button();
  w.press(w.center("play-button"));
  w.tick();
  float lowest = 30;
  for (int i = 0; i < 12; ++i) {
    advance_and_tick(50ms);
    lowest = std::min(lowest, disc_width());
  }
  EXPECT_LT(lowest, 30 * PRESSED_SCALE);  // a slight overshoot on the way in
  EXPECT_FLOAT_EQ(disc_width(), 30 * PRESSED_SCALE);
  EXPECT_FALSE(w.tick());

  // Dragging away with the left button held and releasing outside restores the size but fires no
  // click.
  w.move_to({250, 250}, gui::MouseButton::Left);
  w.release({250, 250});
  w.tick();
  EXPECT_TRUE(w.frame_pending());
  advance_and_tick(600ms);
  EXPECT_EQ(disc_width(), 30);
  EXPECT_EQ(clicks, 0);
}

// Only a change of `key` restarts the icon's pop. Redrawing with the same key after a second
// changes nothing and asks for no frame.
TEST_F(RoundButton, ANewIconKeyPopsTheIconFromHalfSizeAndTheSameKeyDoesNot) {
  show_button();
  const int full = icon_width();
  ASSERT_GT(full, 8);
  advance_and_tick(1s);
  redraw();  // same key: nothing moves
  EXPECT_EQ(icon_width(), full);
  EXPECT_FALSE(w.frame_pending());

  key = "stop";
  redraw();
  // On the first frame after the key change, the icon is about half its full width, within 1.5
  // pixels.
  EXPECT_NEAR(icon_width(), full / 2.0, 1.5);
  EXPECT_EQ(disc_width(), 30);  // only the icon pops
  EXPECT_TRUE(w.frame_pending());
  advance_and_tick(600ms);
  EXPECT_EQ(icon_width(), full);
  EXPECT_FALSE(w.tick());
}

TEST_F(RoundButton, BackgroundFollowsActiveAndHover) {
  // The expected hovered active colour is the accent with its lightness raised by 0.06, capped at
  // 1.
  gui::Hsla lighter_accent = theme.accent;
  lighter_accent.l = std::min(lighter_accent.l + 0.06f, 1.0f);
  struct Case {
    bool active, hovered;
    gui::Hsla expected;
  };
  const Case cases[] = {
      {false, false, theme.control_background},
      {false, true, theme.control_hover_background},
      {true, false, theme.accent},
      {true, true, lighter_accent},
  };
  show_button();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "active " << c.active << " hovered " << c.hovered);
    // Each case sets `active` and the hover state, then redraws so the disc's background is
    // recomputed from both.
    active = c.active;
    if (c.hovered)
      w.hover("play-button");
    else
      w.leave();
    redraw();
    const auto& background = w.element(ElementId("play-button").child("disc")).background;
    ASSERT_TRUE(background);
    EXPECT_EQ(background->color, c.expected);
  }
}

// Fixture for a single switch whose `on` flag is read on each render.
struct Switch : testing::WindowFixture {
  theme::Theme theme = testing::probe_theme();
  bool on = true;

  void show_switch() {
    show([this](gui::Window& window, gui::Context<gui::testing::Scene>& cx) {
      return gui::div().p(20).child(switch_("play-on-launch", on, theme, window, cx));
    });
  }
  // Knob position measured from the switch's own left edge, so the outer padding does not count.
  float knob_left() {
    return w.bounds(ElementId("play-on-launch").child("knob")).origin.x -
           w.bounds("play-on-launch").origin.x;
  }
};

// With a 32 × 18 track and a 14 × 14 knob, the insets are 2 on every side. The knob sits at x = 32
// − 14 − 2 = 16 when on and at x = 2 when off, with y = (18 − 14) / 2 = 2.
TEST_F(Switch, FirstRenderShowsTheKnobAtItsEndWithoutMotion) {
  show([this](gui::Window& window, gui::Context<gui::testing::Scene>& cx) {
    return gui::div()
        .p(20)
        .flex_col()
        .gap(10)
        .child(switch_("switch-on", true, theme, window, cx))
        .child(switch_("switch-off", false, theme, window, cx));
  });
  struct Case {
    const char* id;
    float left;
    gui::Hsla track;
  };
  for (const Case& c : {Case{"switch-on", 16, theme.accent},
                        Case{"switch-off", 2, theme.control_hover_background}}) {
    SCOPED_TRACE(c.id);
    ElementId knob = ElementId(c.id).child("knob");
    EXPECT_EQ(w.bounds(knob).origin.x - w.bounds(c.id).origin.x, c.left);
    EXPECT_EQ(w.bounds(knob).origin.y - w.bounds(c.id).origin.y, 2);
    EXPECT_EQ(w.bounds(knob).size, (gui::Size{14, 14}));
    EXPECT_EQ(w.bounds(c.id).size, (gui::Size{32, 18}));
    EXPECT_EQ(w.element(c.id).background->color, c.track);
    EXPECT_EQ(w.element(knob).background->color, gui::white());
  }
  // A first render starts no motion, so no frame is requested.
  EXPECT_FALSE(w.frame_pending());
}

// Turning the switch on repaints the track in the accent at once. The knob, though, still starts
// at 2 and slides.
TEST_F(Switch, TogglingSlidesTheKnobWithAnOvershootAndTheTrackChangesAtOnce) {
  on = false;
  show_switch();
  on = true;
  redraw();
  EXPECT_EQ(w.element("play-on-launch").background->color, theme.accent);
  EXPECT_EQ(knob_left(), 2);
  std::vector<float> lefts;
  for (int i = 0; i < 12; ++i) {
    advance_and_tick(50ms);
    lefts.push_back(knob_left());
  }
  // Twelve 50 ms samples cover the 600 ms motion. The largest passes 16.5, an overshoot beyond the
  // end position of 16, before the knob settles exactly on 16.
  EXPECT_GT(*std::max_element(lefts.begin(), lefts.end()), 16.5f);
  EXPECT_EQ(lefts.back(), 16);
  EXPECT_FALSE(w.tick());

  // Back again in mid-flight: it turns from where it is, without a jump.
  on = false;
  // Turning off and then, after 80 ms, on again retargets mid-flight. The next frame keeps the
  // knob within 0.01 of where it was.
  redraw();
  advance_and_tick(80ms);
  float mid = knob_left();
  on = true;
  redraw();
  EXPECT_NEAR(knob_left(), mid, 0.01);
  advance_and_tick(600ms);
  EXPECT_EQ(knob_left(), 16);
}

}  // namespace
}  // namespace halcyra::ui::widgets
